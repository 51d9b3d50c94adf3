/*
 * Keeps one pointer per dialog slot in a fixed array indexed by slot minus kFirstDialogSlot, plus
 * the running retrieval with its end and reply callbacks. Dialogs enter and leave directly or
 * through SlotMembership. The application uses the table to route replies, pass on login changes
 * and close everything in a fixed order. Nothing here is owned, so each entry stays valid only
 * while its holder leaves before it is destroyed.
 */
#include "OpenDialogTable.h"

#include <algorithm>
#include <utility>

namespace gw {

const std::vector<int>& OpenDialogTable::CloseOrder() {
  static const std::vector<int> order = [] {
    std::vector<int> slots{SLOT_SCHEDULE,       SLOT_LOG_SETUP,       SLOT_NETWORK_ALERT_LOG, SLOT_EVENT_MANAGER,
                           SLOT_EVENT_SUMMARY,  SLOT_EXECUTE_COMMAND, SLOT_RECIPIENT};
    // The shutdown-clients slot and every slot after it, up to the last dialog slot, close after
    // the seven listed first.
    for (int slot = SLOT_SHUTDOWN_CLIENTS; slot <= kLastDialogSlot; ++slot) slots.push_back(slot);
    return slots;
  }();
  return order;
}

const std::vector<int>& OpenDialogTable::LoginOrder() {
  static const std::vector<int> order{SLOT_LOG_SETUP,     SLOT_EXECUTE_COMMAND, SLOT_SCHEDULE,
                                      SLOT_EVENT_MANAGER, SLOT_RECIPIENT,       SLOT_THRESHOLD, SLOT_ADD_ACTION};
  return order;
}

bool OpenDialogTable::Enter(int slot, OpenDialog* dialog) {
  // A slot outside the range is refused without touching the array, so SlotMembership records no
  // membership for it.
  if (slot < kFirstDialogSlot || slot > kLastDialogSlot) return false;
  m_slots[static_cast<std::size_t>(slot - kFirstDialogSlot)] = dialog;
  return true;
}

void OpenDialogTable::Leave(int slot, const OpenDialog* dialog) {
  if (slot < kFirstDialogSlot || slot > kLastDialogSlot) return;
  OpenDialog*& held = m_slots[static_cast<std::size_t>(slot - kFirstDialogSlot)];
  // The pointer comparison keeps an older dialog, whose slot was taken over, from emptying the
  // newer one's slot.
  if (held == dialog) held = nullptr;
}

OpenDialog* OpenDialogTable::Get(int slot) const {
  if (slot < kFirstDialogSlot || slot > kLastDialogSlot) return nullptr;
  return m_slots[static_cast<std::size_t>(slot - kFirstDialogSlot)];
}

void OpenDialogTable::SetTransferJob(CTransferJob* job, std::function<void()> endJob,
                                     std::function<bool(int code, std::string_view body)> onReply) {
  m_job = job;
  // Clearing the job also drops both callbacks, so a finished job's handlers cannot be called
  // later.
  m_endJob = job ? std::move(endJob) : std::function<void()>{};
  m_jobReply = job ? std::move(onReply) : std::function<bool(int, std::string_view)>{};
}

bool OpenDialogTable::ReplyToTransferJob(int code, std::string_view body) const {
  return m_job && m_jobReply && m_jobReply(code, body);
}

void OpenDialogTable::LeaveTransferJob(const CTransferJob* job) {
  // A null job, or one that is not current, leaves the running job and its callbacks as they are.
  if (job && m_job == job) SetTransferJob(nullptr);
}

void OpenDialogTable::CloseAll() {
  // The retrieval's worker fills its owner's controls; it must be over before the owner goes.
  if (m_job) {
    // The callback is moved out and emptied before it runs, so a nested CloseAll during end() does
    // not end the job twice.
    std::function<void()> end = std::move(m_endJob);
    m_endJob = {};
    if (end) end();
  }
  for (int slot : CloseOrder()) {
    // Looked up afresh each time: closing one dialog may close (and take out) another.
    if (OpenDialog* dialog = Get(slot)) dialog->CloseOpenDialog(2);
  }
}

bool OpenDialogTable::AnyOpen() const {
  // Only the dialog slots count here; a running retrieval alone does not make this true.
  return std::any_of(m_slots.begin(), m_slots.end(), [](const OpenDialog* dialog) { return dialog != nullptr; });
}

bool OpenDialogTable::AnyHoldsTyping() const {
  return std::any_of(m_slots.begin(), m_slots.end(), [](OpenDialog* dialog) { return dialog && dialog->HoldsTyping(); });
}

int OpenDialogTable::FirstLoginSlotOpen() const {
  for (int slot : LoginOrder()) {
    if (Get(slot)) return slot;
  }
  // 0 lies outside the dialog slots, so it cannot be mistaken for an open one.
  return 0;
}

void OpenDialogTable::EnableLoginControls(int enable) {
  for (int slot : LoginOrder()) {
    if (OpenDialog* dialog = Get(slot)) dialog->EnableControls(enable);
  }
}

void SlotMembership::Enter(OpenDialogTable* table, int slot, OpenDialog* dialog) {
  // Leaving first means one membership holds at most one slot; if the new Enter fails, it holds
  // none.
  Leave();
  if (!table || !table->Enter(slot, dialog)) return;
  m_table = table;
  m_slot = slot;
  m_dialog = dialog;
}

void SlotMembership::Leave() {
  if (m_table) m_table->Leave(m_slot, m_dialog);
  m_table = nullptr;
  m_dialog = nullptr;
}

}  // namespace gw
