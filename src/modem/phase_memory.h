// What the phases of a frame's elements judged so far say about the next:
// a caller's AFSK or FSK is phase continuous, so each tone's phase in the
// next element follows from its phase in the elements before, the turn it
// makes while the other tone is sent and the caller's offset from the
// nominal tones.
// The tone's sums over those elements, turned to where the next element
// lies, are a reference that the next element's sum is judged against
// (the judgement over several elements at once), which gains about a
// decibel over judging each element alone in steady noise.
//
// How a caller's tones turn is learnt from the elements themselves (one
// tone, the other, the first again; and two alike in a row), so that a
// caller off speed, off frequency, or keying two free-running oscillators
// is followed; while what is learnt holds no steady turn (a caller whose
// phase jumps), the references count for nothing and each element is
// judged alone. The memory owns each tone's reference, the learnt turns
// and the last sums of a frame.
#pragma once

#include <complex>

namespace platform {

class PhaseMemory {
  public:
    using Complex = std::complex<double>;

    // Forgets what was learnt of a caller; across an element of the other
    // tone each tone is expected to turn by `turn` (the phase-continuous
    // caller's turn at the nominal speed, mark's; space turns the other way).
    void forget(Complex turn);
    // A frame begins: mark_before is the mark tone's sum over the element
    // just before the start edge, start_space the space tone's sum over the
    // start element. Both start the frame's references afresh. The sums
    // here and below are taken with the tones at their nominal frequencies
    // (whatever the AFC did taken out), each as of the middle of its element.
    void begin(Complex mark_before, Complex start_space);
    // The amplitudes of the mark and space tones over the next element, from
    // their sums sm and ss there, each measured together with its
    // reference: for a tone that is there, about its plain amplitude but
    // with the noise of several elements averaged out of its phase; for
    // a tone that is not, about 0. usual is the usual amplitude of a tone
    // that is there (0: not known); need, 0 to 1, how much the line's noise
    // calls for the references (0: each element judged alone).
    void amplitudes(Complex sm, Complex ss, double usual, double need, double* am,
                    double* as) const;
    // The next element was judged mark or not; sum is the judged tone's sum
    // over it. Moves both references on to the element after it.
    void judged(bool mark, Complex sum) { step(mark, sum); }
    // The element timing moved, and with it where the next element's sum is
    // taken: a caller off the nominal tones is there by `turn` further on in
    // phase. Turns both references and the frame's last sums with it, so
    // that neither the judgement nor the turns learnt take the move for the
    // caller's phase.
    void moved(Complex turn);
    // The turn learnt from one element to the next like it, and how far it
    // can be trusted (0 .. 1).
    Complex drift() const { return drift_.unit(); }
    double drift_agreement() const { return drift_.agreement(); }

  private:
    // A turn learnt from observations: their sum, each weighed by its size
    // (a product of two sums: the weak elements of a fade count little),
    // fading out; how many there were; and how much of them agree.
    struct Turn {
        Complex sum = 0;
        double weight = 0;  // the sum of their sizes
        double count = 0;
        // Starts afresh, expecting `turn` until the first observation.
        void expect(Complex turn);
        void learn(Complex observed);
        Complex unit() const;
        double agreement() const;  // 0 no steady turn, or too few yet, .. 1 every one alike
    };

    // Takes the judged tone's sum over the next element into its reference
    // and the turns, and moves both references on.
    void step(bool mark, Complex sum);

    // Each tone's reference at the next element, as if it were that tone.
    Complex ref_m_ = 0, ref_s_ = 0;
    // A tone's turn from one element to the next like it (the caller off
    // the nominal tones), and over two elements with one of the other tone
    // between them.
    Turn drift_;
    Turn across_m_, across_s_;
    double trust_ = 0;  // how far the references count: 0 .. 1
    // The frame's last elements: their tones and the sums of the tones.
    int last_ = -1, before_last_ = -1;  // 1 mark, 0 space, -1 none yet in this frame
    Complex last_sum_ = 0, before_last_sum_ = 0;
};

}  // namespace platform
