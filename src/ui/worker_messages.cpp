#include "ui/worker_messages.h"

#include <mutex>
#include <set>
#include <utility>

namespace vidlark {
namespace {

// Records in flight between a worker and the window thread, by message: a
// progress record posted under the result message is refused too.
struct HandedOut {
    std::mutex lock;
    std::set<std::pair<UINT, const void*>> records;
};

HandedOut& Ledger()
{
    static HandedOut ledger;
    return ledger;
}

}  // namespace

void NoteHandedOut(UINT message, const void* record)
{
    HandedOut& ledger = Ledger();
    const std::lock_guard hold(ledger.lock);
    ledger.records.emplace(message, record);
}

void ForgetHandedOut(UINT message, const void* record)
{
    HandedOut& ledger = Ledger();
    const std::lock_guard hold(ledger.lock);
    ledger.records.erase({message, record});
}

bool ClaimHandedOut(UINT message, const void* record)
{
    HandedOut& ledger = Ledger();
    const std::lock_guard hold(ledger.lock);
    return ledger.records.erase({message, record}) == 1;
}

}  // namespace vidlark
