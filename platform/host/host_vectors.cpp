// Interrupt vectors over signal dispositions. 00h (divide error) stands for
// SIGFPE, 23h (Ctrl-C) for the break signals, whose deferring handler is
// the one of host_deferred_break.h; the other vectors only keep what is
// stored in them.
#include "seam/core_callbacks.h"
#include "seam/dos.h"
#include "host_break_signals.h"
#include "host_deferred_break.h"
#include "host_process.h"
#include "seam/target.h"

#include <signal.h>

namespace {

// Values that stand for "the disposition found at start" and for "the
// program's own handler" of a vector.
const InterruptVector foundAtStart = 0xF0000000u;
const InterruptVector ownHandler = 0xE0000000u;
const InterruptVector deferringBreakHandler = 0xD0000023u;

InterruptVector vectors[256];
bool vectorsSetUp;

struct SignalRecord {
    int number;
    struct sigaction atStart;
};

SignalRecord breakRecords[host::breakSignalCount];
SignalRecord divideSignal = {SIGFPE, {}};

void setUpVectors()
{
    if (vectorsSetUp)
        return;
    for (int number = 0; number < 256; ++number)
        vectors[number] = foundAtStart | static_cast<InterruptVector>(number);
    // Reading a valid signal's action cannot fail; the records start as
    // the default action all the same.
    for (int i = 0; i < host::breakSignalCount; ++i) {
        breakRecords[i].number = host::breakSignals[i];
        (void)sigaction(breakRecords[i].number, nullptr, &breakRecords[i].atStart);
    }
    (void)sigaction(divideSignal.number, nullptr, &divideSignal.atStart);
    vectorsSetUp = true;
}

void onBreakSignal(int)
{
    onBreak();
}

// A SIGFPE sent by a process (kill, sigqueue, tgkill: a code of 0 or
// below) has no faulting instruction; it gets no place, which is reported
// as 0000:0000 on every run.
void onDivideSignal(int, siginfo_t* info, void*)
{
    onDivideError(info->si_code <= 0 ? nullptr : info->si_addr);
}

void applyTo(SignalRecord& record, bool own, void (*handler)(int), void (*faultHandler)(int, siginfo_t*, void*))
{
    // Setting an action read from the same signal, or a handler for a
    // signal that can be caught, cannot fail.
    if (!own) {
        (void)sigaction(record.number, &record.atStart, nullptr);
        return;
    }
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    if (faultHandler != nullptr) {
        action.sa_sigaction = faultHandler;
        action.sa_flags = SA_SIGINFO;
    } else {
        action.sa_handler = handler;
    }
    (void)sigaction(record.number, &action, nullptr);
}

} // namespace

InterruptVector dosGetVector(uint8_t number)
{
    setUpVectors();
    return vectors[number];
}

void dosSetVector(uint8_t number, InterruptVector vector)
{
    setUpVectors();
    vectors[number] = vector;
    bool own = vector == (ownHandler | number);
    if (number == 0x23 && vector == deferringBreakHandler) {
        host::deferBreaks();
    } else if (number == 0x23) {
        for (SignalRecord& record : breakRecords)
            applyTo(record, own, onBreakSignal, nullptr);
    } else if (number == 0x00) {
        applyTo(divideSignal, own, nullptr, onDivideSignal);
    }
}

InterruptVector targetOwnHandler(uint8_t number)
{
    return ownHandler | number;
}

InterruptVector targetDeferredBreakHandler()
{
    return deferringBreakHandler;
}
