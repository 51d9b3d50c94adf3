// The open-dialog slots of the application object: slots 7 to 29 each hold the one open dialog
// of a kind that receives replies (the reply dispatcher finds it there), slot 30 the running
// log retrieval. A dialog enters its slot when it is initialised and leaves it in its
// destructor; a second dialog of a kind takes the slot over, and the earlier one no longer
// receives replies (its destructor then leaves the slot alone).
//
// The table owns nothing: each holder must leave before it goes (SlotHolder does that by
// itself). GUI thread only.
#pragma once

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "DialogSlots.h"

class CTransferJob;  // the client's log retrieval

namespace gw {

// What stands in a dialog slot.
class OpenDialog {
 public:
  virtual ~OpenDialog() = default;
  // Ends the dialog with `result` (closing every open dialog passes 2, Cancel).
  virtual void CloseOpenDialog(int result) = 0;
  // The login state changed: 1 enables the controls that change the server, 0 disables them.
  // Only the dialogs that need a login do anything.
  virtual void EnableControls(int enable) { static_cast<void>(enable); }
  // A reply the dispatcher hands to the dialog of this slot (its handler named in the dialog's
  // own header); false when the dialog takes no reply of that code.
  virtual bool OnReply(int code, std::string_view body) {
    static_cast<void>(code);
    static_cast<void>(body);
    return false;
  }
  // Whether the dialog holds something the user typed or chose that closing it would lose (not
  // sent, not stored). A dialog that only shows what it was sent holds nothing.
  virtual bool HoldsTyping() { return false; }
};

class OpenDialogTable {
 public:
  OpenDialogTable() = default;
  OpenDialogTable(const OpenDialogTable&) = delete;
  OpenDialogTable& operator=(const OpenDialogTable&) = delete;

  // The order in which every open dialog is ended: 12, 13, 8, 11, 10, 9, 7, then 14 to 29.
  static const std::vector<int>& CloseOrder();
  // The dialogs whose controls follow the login, in the order they are told: 13, 9, 12, 11, 7, 15,
  // 25.
  static const std::vector<int>& LoginOrder();

  // Puts `dialog` into `slot` (7..29), replacing what stood there; false for another slot.
  bool Enter(int slot, OpenDialog* dialog);
  // Empties `slot` when it still holds `dialog`; a dialog whose slot was taken over leaves the
  // newer one in place.
  void Leave(int slot, const OpenDialog* dialog);
  // What `slot` holds; null when it is empty or no dialog slot.
  OpenDialog* Get(int slot) const;
  // The holder of `slot` as its own class, null when empty or of another class.
  template <class T>
  T* As(int slot) const {
    return dynamic_cast<T*>(Get(slot));
  }

  // Slot 30: the running log retrieval, the way to end it (cancel it and wait for its worker)
  // and the way its replies reach it (381). Leaving with another job, or null, changes nothing.
  void SetTransferJob(CTransferJob* job, std::function<void()> endJob = {},
                      std::function<bool(int code, std::string_view body)> onReply = {});
  void LeaveTransferJob(const CTransferJob* job);
  CTransferJob* TransferJob() const { return m_job; }
  // Hands a reply to the running retrieval; false when none runs or it takes no such reply.
  bool ReplyToTransferJob(int code, std::string_view body) const;

  // Ends the running retrieval first (its owner is among the dialogs), then every open dialog
  // with 2 in CloseOrder. A dialog that its closing takes out of the table is not asked twice.
  void CloseAll();
  // Whether any dialog stands in a slot; whether any of them holds the user's typing.
  bool AnyOpen() const;
  bool AnyHoldsTyping() const;
  // The first open dialog of LoginOrder, 0 when none is open.
  int FirstLoginSlotOpen() const;
  // Tells each open dialog of LoginOrder the login state.
  void EnableLoginControls(int enable);
  // Hands a reply to the dialog in `slot`; false when none stands there or it takes no such
  // reply.
  bool ReplyToDialog(int slot, int code, std::string_view body) const {
    OpenDialog* dialog = Get(slot);
    return dialog && dialog->OnReply(code, body);
  }

 private:
  std::array<OpenDialog*, kLastDialogSlot - kFirstDialogSlot + 1> m_slots{};
  CTransferJob* m_job = nullptr;
  std::function<void()> m_endJob;
  std::function<bool(int, std::string_view)> m_jobReply;
};

// A dialog's place in the table for as long as the object lives: Enter when the dialog has
// been initialised, and the destructor leaves. Holds the table and the slot it was given.
class SlotMembership {
 public:
  SlotMembership() = default;
  ~SlotMembership() { Leave(); }
  SlotMembership(const SlotMembership&) = delete;
  SlotMembership& operator=(const SlotMembership&) = delete;

  void Enter(OpenDialogTable* table, int slot, OpenDialog* dialog);
  void Leave();

 private:
  OpenDialogTable* m_table = nullptr;
  int m_slot = 0;
  OpenDialog* m_dialog = nullptr;
};

}  // namespace gw
