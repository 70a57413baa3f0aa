// The main window's progress dialog as the extraction driver sees it.
#pragma once

#include "app/main_form.h"
#include "app/progress_msg.h"
#include "workflow/extraction_driver.h"
#include "workflow/extraction_options.h"

namespace pictrove {

// Asking for cancel also picks up a change of extraction method made in the settings meanwhile,
// and a close of the window.
class TMainForm::ProgressLink : public IProgress {
 public:
  explicit ProgressLink(TMainForm& form) : form_(form) {}
  void Show() override { form_.ShowProgress(); }
  void Close() override { form_.HideProgress(); }
  void SetCounter(int32_t count) override { form_.ProgressMsg->SetCounter(count); }
  void ShowCounterNow() override { form_.ProgressMsg->ShowCounterNow(); }
  // A status text held back is shown once its time has come, also while one long file is read.
  bool Cancelled() override {
    form_.statusDisplay_.Poll();
    const bool cancelled = form_.ProgressMsg->CheckCancel();
    if (form_.driver_ != nullptr) ApplyExtractionOptions(form_.FOptions, *form_.driver_);
    return cancelled || form_.FCloseRequested;
  }

 private:
  TMainForm& form_;
};

}  // namespace pictrove
