// The program body: reads C:\work\E\dunmar.in, counts the segment pairs that pass the order
// test, and writes the count to C:\work\E\dunmar.out.
#pragma once

void ProgramBody();
