// Every unit of the program back at its start values, so that each test in
// process begins from the same station whatever the tests before it left.
#pragma once

namespace test {

// Resets every unit, then gives the line what the station's start-up gives
// it before the first frame: the speed step of 45.45 baud and COM1.
void fresh_station();

}  // namespace test
