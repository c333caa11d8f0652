/*
 * Turns a box request into a MessageBoxW call and the call's result back into an answer.
 * ShowMessageBox joins the request's three choices into one flag word, blocks until the box is
 * gone, then maps the returned id. Nothing is kept between calls.
 */
#include "win32/message_box.h"

#include "win32/text.h"

namespace hakarin::win32 {
namespace {

UINT ButtonFlags(forms::BoxButtons buttons) {
  switch (buttons) {
    case forms::BoxButtons::kYesNo:
      return MB_YESNO;
    case forms::BoxButtons::kYesNoCancel:
      return MB_YESNOCANCEL;
    case forms::BoxButtons::kOk:
      break;
  }
  // Reached by kOk and by a value outside the enumeration, so the box has at least an OK button.
  return MB_OK;
}

UINT IconFlags(forms::BoxIcon icon) {
  switch (icon) {
    case forms::BoxIcon::kError:
      return MB_ICONERROR;
    case forms::BoxIcon::kQuestion:
      return MB_ICONQUESTION;
    case forms::BoxIcon::kWarning:
      return MB_ICONWARNING;
    case forms::BoxIcon::kInformation:
      return MB_ICONINFORMATION;
    case forms::BoxIcon::kNone:
      break;
  }
  return 0;
}

UINT DefaultButtonFlags(forms::DefaultButton button) {
  switch (button) {
    case forms::DefaultButton::kSecond:
      return MB_DEFBUTTON2;
    case forms::DefaultButton::kThird:
      return MB_DEFBUTTON3;
    case forms::DefaultButton::kFirst:
      break;
  }
  return MB_DEFBUTTON1;
}

}  // namespace

UINT MessageBoxFlags(const forms::BoxRequest& request) {
  // Each group has its own bits, so OR joins them without a clash: kYesNo, kWarning and kSecond
  // give 0x4 | 0x30 | 0x100 = 0x134.
  return ButtonFlags(request.buttons) | IconFlags(request.icon) |
         DefaultButtonFlags(request.defaultButton);
}

// `buttons` counts only for an id other than these four.
forms::BoxAnswer MessageBoxAnswer(int id, forms::BoxButtons buttons) {
  switch (id) {
    case IDYES:
      return forms::BoxAnswer::kYes;
    case IDNO:
      return forms::BoxAnswer::kNo;
    case IDCANCEL:
      return forms::BoxAnswer::kCancel;
    case IDOK:
      return forms::BoxAnswer::kOk;
    default:
      // 0: the box went with its owner before it was answered.
      return forms::UnansweredBoxAnswer(buttons);
  }
}

forms::BoxAnswer ShowMessageBox(HWND owner, const forms::BoxRequest& request) {
  // The temporary wide strings live until the full expression ends, so both pointers stay valid
  // while the box is up.
  const int id = ::MessageBoxW(owner, Wide(request.prompt).c_str(), Wide(forms::kAppTitle).c_str(),
                               MessageBoxFlags(request));
  return MessageBoxAnswer(id, request.buttons);
}

}  // namespace hakarin::win32
