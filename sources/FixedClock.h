// The fixed clock, for any run that must see the same frames however fast
// the machine is (`rookmere --play` and the developer's test frame): the
// engine timer, the SWF player's ticks and date read it, the device's
// sleep moves it on without waiting, and the C and engine random
// generators start from fixed seeds.
#pragma once

//! Puts the clock at its start and in place of the real one, and seeds the
//! random generators (SeedFixedRandom).
void InstallFixedClock();
//! Gives the real clock back.
void RemoveFixedClock();
//! Moves the fixed clock on by ms (a frame of a play-through).
void AdvanceFixedClock(unsigned ms);
//! The fixed clock's time in milliseconds.
unsigned FixedClockNow();
//! Starts the C and engine random generators from the fixed seeds.
void SeedFixedRandom();
