// Large allocations on huge pages, for a program that copies large texts.
//
// Qt copies a large text into memory that the process has not touched before, and on some
// machines (virtual ones above all) every 4 KiB page of it costs a slow fault: on a 64 MiB text
// the faults took three quarters of Calculate's time. glibc backs large allocations with huge
// pages when its hugetlb tunable is set, but it reads its tunables only when a program starts.
// So the command users start is a small launcher that starts the program with the tunable set;
// a launcher, because a program that started itself again would load Qt twice (27 ms here).
#pragma once

// Starts `program` in place of this process, with glibc's huge-page tunable added to
// GLIBC_TUNABLES unless it is there already. Returns only when that fails (errno tells why),
// with the environment as it was.
void StartWithHugePageAllocations(const char* program, char** argv);

// In the program so started: puts GLIBC_TUNABLES back as it was before, so that programs it
// starts in turn (the browser) run as they would have. Does nothing in a program started
// otherwise.
void RestoreTunablesAfterStart();
