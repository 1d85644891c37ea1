// The sound card's receive side: audio in, the level of the station's
// signal input out (1 mark, 0 space), one level for every sample.
//
// The demodulator does more than tell the tones apart: it finds each
// character's start element, whatever stop length the caller sends, judges
// every element over exactly its own bit time (at the caller's own speed,
// against the levels of mark and space each and, on a noisy line, together
// with the phases of the frame's elements before it) and sends out a clean,
// regenerated copy of the character a fixed time later, so that the
// station's receiver, which only sees the hard level, gets the full benefit
// of a filter matched to the bit. It owns the front end (band filter and
// decimation), the two tone correlators, the framing and timing state, the
// usual levels of the tones, the queue of level changes still to be sent,
// the frequency bins that find the caller's frequency (AFC) and the squelch.
//
// process() runs in the real-time capture thread: it allocates nothing,
// takes no locks and does no I/O. set_baud() allocates nothing either but is
// not safe against a concurrent process(): call both from the same thread.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "modem/phase_memory.h"

namespace platform {

// The tones and speed to listen for. A sample rate outside 4 to 400 kHz is
// taken as 48 kHz, and the speed is held within 45.45 to 100 baud.
struct FskParams {
    double sample_rate = 48000;
    double mark_hz =
        2125;  // any shift (|space - mark|) from 85 to 1000 Hz; space may be above or below mark
    double space_hz = 2295;
    double baud = 45.45;  // 45.45 .. 100
};

class FskDemodulator {
  public:
    // Listens for p's tones at p's speed, squelch closed, AFC at 0 Hz.
    explicit FskDemodulator(const FskParams& p);
    // Consumes n samples (nominally -1..1, but may be clipped, DC-offset,
    // silent, any level); writes one level per input sample: 1 = mark,
    // 0 = space, and 0 whenever the squelch is closed.
    void process(const float* in, size_t n, uint8_t* levels);
    // Re-matches the filters to a new speed of the line; keeps AFC and
    // squelch state.
    void set_baud(double baud);
    // Whether a carrier is heard: while not, every level is 0. It stays
    // open through a fade into the noise (the line at mark) for a little
    // over two seconds.
    bool squelch_open() const { return open_; }
    // The AFC's current estimate of how far the caller is off the nominal
    // tones, in Hz (both tones move together).
    double offset_hz() const { return afc_hz_; }
    // Delay from a tone change at the input to the level change at the
    // output, in input samples; fixed for a given speed.
    int delay_samples() const { return int(delay_); }

  private:
    using Complex = std::complex<double>;

    // The sum of the last `length` values pushed; the capacity is fixed when
    // it is made, so that a change of speed needs no allocation.
    class SlidingSum {
      public:
        explicit SlidingSum(int capacity) : values_(size_t(capacity)) {}
        // Empties the sum and sums length values (1 to the capacity) from now.
        void set_length(int length);
        // Adds v, drops the value pushed length values ago, returns the sum.
        Complex push(Complex v);
        Complex sum() const { return sum_; }

      private:
        std::vector<std::complex<float>> values_;  // the last length_ values, a ring
        int length_ = 1;
        int pos_ = 0;  // where the next value goes
        Complex sum_ = 0;
    };

    // One tone's correlator: the input turned down by the tone's frequency
    // and summed over one bit.
    struct Tone {
        explicit Tone(int capacity) : bit(capacity) {}
        Complex phasor = 1;  // the tone's oscillator
        Complex step = 1;    // its turn per decimated sample
        SlidingSum bit;      // the turned-down input over one bit
    };

    // A level change waiting in the output queue.
    struct Event {
        int64_t at;  // input sample from which the level holds
        uint8_t level;
    };

    // Takes one decimated sample into the correlators and their history,
    // then steps the framing.
    void decimated(Complex z);
    // The framing at decimated sample i: judges an element whose bit has
    // ended, refines the frame's timing at an edge, looks for a start.
    void frame_step(uint64_t i);
    // The run puts the next start at decimated sample `at`: the search looks
    // for it near there first.
    void expect_start(double at);
    // A frame begins at decimated sample start (measured: found on its
    // start edge, not only placed where the run puts it): its start element
    // is queued, unless the frame is noise after the caller has gone (then
    // nothing of it is).
    void start_frame(double start, bool measured);
    // The element decision over the bit ending at decimated sample `end`:
    // above 0 mark, below 0 space, about +-1 for a clean element; each
    // tone's amplitude is weighed against its own usual level, so that one
    // tone fading does not turn the decisions towards the other.
    double decision(double end) const;
    // The same from the two tones' amplitudes am and as over the bit.
    double weigh(double am, double as) const;
    // Moves the usual level of the judged tone (mark or not) towards the
    // amplitude it had over the bit ending at `end`, the other one a little
    // towards it; the difference between the two levels moves more slowly
    // than their mean.
    void learn_level(bool mark, double end);
    // Empties the framing and forgets the caller.
    void reset_framing();
    // Forgets what was learnt of the caller: its levels, its run, its bit
    // (back to nominal).
    void forget_caller();
    // Takes one decimated sample into the AFC bins; runs afc_block at the end
    // of each block.
    void afc_step(Complex z);
    // Updates the smoothed bins, the squelch and the AFC offset from one
    // block, and retunes the correlators when the offset moves.
    void afc_block();
    // Lays the AFC bins around both tones for the current speed and starts
    // them empty.
    void set_bins();
    double bin_hz(double k) const;  // bin k's offset from the nominal tones
    // The power of the pair of bins k (mark's k and space's k) in `power`,
    // or summed over the pairs within `reach` bins of k.
    double pair(const std::vector<double>& power, int k, int reach) const;
    // Tunes the correlators to the tones moved by the AFC offset.
    void set_tones();
    // Queues the level from decimated sample start on, at its output moment;
    // dropped when the queue is full or the frame is not sent.
    void push_event(double start, uint8_t level);
    // The last decimated sample of the tone before the tone change near
    // `edge` (sign +1 from mark to space, -1 back), found from the samples
    // around it to within a few samples.
    double refine_edge(double edge, int sign) const;
    // The caller's offset from the nominal tones in Hz, as the AFC and the
    // frame's phases together tell it.
    double caller_hz() const;
    // The sum of the samples from..to (decimated, inclusive) turned down by
    // the mark or the space tone.
    Complex tone_sum(bool mark, uint64_t from, uint64_t to) const;
    // The same over the bit ending at decimated sample end, with the AFC's
    // turn taken out as of the middle of the bit.
    Complex nominal_sum(bool mark, uint64_t end) const;

    FskParams params_;  // the tones, rate and speed listened for
    double center_hz_;  // midway between the tones: the front end turns it down to 0 Hz
    int decimation_;    // input samples to one decimated sample
    double rate_;       // after decimation

    // Front end.
    double dc_pole_;                      // the DC-blocking filter's pole
    double dc_in_ = 0, dc_out_ = 0;       // its last input and output
    Complex lo_ = 1, lo_step_;            // the oscillator at center_hz_ and its turn per sample
    std::vector<float> taps_;             // the low-pass filter before decimation
    std::vector<float> hist_i_, hist_q_;  // twice the taps, so that a window is contiguous
    int hist_pos_ = 0;                    // where the next sample goes in the histories
    int phase_ = 0;                       // input samples since the last decimated one
    int64_t sample_ = 0;                  // input samples consumed
    int group_delay_;                     // the low-pass filter's delay, in input samples

    // Correlators and the history of their outputs, one entry a decimated sample.
    Tone mark_, space_;                      // the two correlators
    Complex afc_phasor_ = 1, afc_step_ = 1;  // the AFC's share of the correlators' oscillators
    std::vector<float> amp_m_;               // the mark tone's amplitude over the bit ending there
    std::vector<float> amp_s_;               // the space tone's
    std::vector<std::complex<float>> turned_m_;  // the sample turned down by each tone
    std::vector<std::complex<float>> turned_s_;
    std::vector<std::complex<float>> afc_turn_;  // how far the AFC has turned both tones there
    uint64_t ring_mask_;                         // the histories' size less 1 (a power of two)
    uint64_t index_ = 0;                         // decimated samples seen
    int bit_len_ = 1;                            // samples of one bit, rounded, for the sums
    double bit_exact_ = 1;                       // samples of one bit, not rounded

    // Framing.
    bool in_frame_ = false;       // the data elements of a frame are being judged
    bool muted_ = false;          // the frame is noise after the caller has gone: not sent
    int bit_ = 0;                 // the element to judge next; element 0 is the start
    int bits_[7] = {};            // the elements judged, 1 mark
    double start_ = 0;            // the frame's start, in decimated samples
    double period_ = 1;           // the caller's bit, in decimated samples, as its edges tell
    bool stop_due_ = false;       // the stop element is still to be judged
    bool holding_space_ = false;  // a space went on through the stop element
    double earliest_ = 0;         // where the search may first place a start edge
    bool tracking_ = false;       // a start edge is near: the search seeks its best place
    double best_score_ = 0;       // the best score of a start edge there so far
    uint64_t best_at_ = 0;        // and where it lies
    uint64_t track_end_ = 0;      // the last place the search looks at
    double last_start_ = 0;       // the last frame's start
    double run_len_ = 0;          // from start to start in the caller's run, 0 while unknown
    double misfit_ = 0;           // the last frame's start to start, when it did not fit the run
    bool predicted_ = false;      // the search looks near where the run puts the next start
    bool coasting_ = false;       // the run's timing is kept through a fade, no frame since
    double predicted_at_ = 0;     // that place
    double window_end_ = 0;       // and the last place it looks at there
    uint64_t next_idle_ = 0;      // where the next idle mark may teach the mark's level
    double level_m_ = 0;          // the usual amplitude of a mark element, 0 while unknown
    double level_s_ = 0;          // of a space element
    double typical_ = 1;          // the usual size of a decision, 1 on a clean signal
    int pending_edge_ = -1;       // the boundary whose timing waits to be measured
    PhaseMemory phases_;          // the tones' phases over the frame, for judging its elements
    int64_t delay_ = 0;           // the fixed delay from input to output, in input samples

    // Output.
    static constexpr int kQueue = 32;
    Event queue_[kQueue] = {};
    uint32_t q_head_ = 0, q_tail_ = 0;  // running counts; the queue holds their difference
    uint8_t level_ = 1;                 // the level sent out now

    // AFC bins and squelch.
    int bins_ = 0;          // for each tone: mark's fill the front of the arrays, space's follow
    double margin_hz_ = 0;  // how far the bins reach beyond the AFC's range
    // Each bin's sum over this block, its oscillator and that one's turn per sample.
    std::vector<Complex> bin_acc_, bin_phasor_, bin_step_;
    std::vector<double> smoothed_;     // each bin's power, smoothed
    std::vector<double> block_power_;  // this block's bins, then room to find the noise
    int block_len_;                    // decimated samples of one block
    int block_pos_ = 0;                // of them taken into this block
    int blocks_seen_ = 0;              // blocks smoothed since the bins started afresh
    int quiet_blocks_ = 0;             // blocks in a row without the caller above the noise
    int far_blocks_ = 0;               // blocks in a row with the caller far from the AFC offset
    double smooth_, home_;  // per block: the bins' smoothing, the offset's drift home while shut
    double floor_;          // a bin's power below which it counts as silence
    double noise_ = 0;      // a bin's power in one block in the noise, the lowest of late
    double afc_hz_ = 0;
    Complex fine_acc_ = 0;  // this frame's phase turns from element to element
    Complex last_sum_ = 0;  // the last judged element's tone over its bit
    bool open_ = false;     // the squelch is open
};

}  // namespace platform
