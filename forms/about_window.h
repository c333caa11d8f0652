// The about window: the program's title, version, icon and the author's contact data.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "forms/form_description.h"
#include "forms/form_window.h"

namespace hakarin::forms {

// The author's contact data, settings of the build.
struct AuthorInfo {
  std::string email;
  std::string url;
  std::string year;
  std::string name;
};
AuthorInfo BuildAuthorInfo();

// The four lines of the about text, joined by single carriage returns.
std::string VersionText(const AuthorInfo& author);

class AboutWindow final : public Form {
 public:
  static constexpr const char* kName = "formversion";

  AboutWindow(FormWindow& window, AuthorInfo author)
      : window_(window), author_(std::move(author)) {}

  // Centres the window and sets the about text.
  void FormLoad() override;
  void Click(std::string_view name) override;
  // OK: unloads the window.
  void OnOk();

 private:
  FormWindow& window_;
  AuthorInfo author_;
};

const FormDescription& AboutWindowDescription();

}  // namespace hakarin::forms
