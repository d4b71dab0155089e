// The templates' text form, and the program's templates as the dialogs
// need them.
#include "platform/dialog_template.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace dxfkrd::platform {
namespace {

// Parses dialog templates from text and checks the records that come out. One test feeds short
// inline texts, good and faulty, to pin down the syntax. The other loads the program's own
// dialogs.dlg from the source tree and compares names, sizes, control counts and ids with fixed
// expectations, so a change to that resource must be matched here.
std::vector<DialogTemplate> ProgramTemplates() {
  std::ifstream file(DXFKRD_SOURCE_DIR "/resources/dialogs.dlg");
  std::stringstream text;
  text << file.rdbuf();
  std::vector<DialogTemplate> templates;
  std::string error;
  EXPECT_TRUE(ParseDialogTemplates(text.str(), templates, error)) << error;
  return templates;
}

TEST(DialogTemplates, TextForm) {
  std::vector<DialogTemplate> templates;
  std::string error;
  // The backslashes are doubled so that the parser, not the C++ compiler, resolves the escapes.
  // The open quote in the first line shows that a comment is skipped before quotes are paired.
  ASSERT_TRUE(ParseDialogTemplates(
      "# comment \"unbalanced\n"
      "DIALOG ONE 1 2 30 40 POPUP|CAPTION \"Caption \\\"x\\\"\"\n"
      "  CTEXT 350 20 4 140 46 - \"a\\nb \xc3\x97\"\n"
      "  EDIT -1 0 0 5 5 TABSTOP|LOWERCASE \"\"\n"
      "END\n",
      templates, error))
      << error;
  ASSERT_EQ(templates.size(), 1u);
  const DialogTemplate& t = templates[0];
  EXPECT_EQ(t.name, "ONE");
  EXPECT_EQ(t.caption, "Caption \"x\"");
  EXPECT_EQ(t.width, 30);
  // Style names are joined with a bar, and a lone dash stands for no style.
  EXPECT_EQ(t.style, kStylePopup | kStyleCaption);
  ASSERT_EQ(t.controls.size(), 2u);
  EXPECT_EQ(t.controls[0].kind, ControlKind::kCentredText);
  // The UTF-8 pair C3 97 becomes the one byte D7, and the escaped n becomes a real line break.
  EXPECT_EQ(t.controls[0].text, "a\nb \xD7");  // Windows ANSI in the record
  EXPECT_EQ(t.controls[1].id, kNoControlId);
  EXPECT_EQ(t.controls[1].style, kStyleTabStop | kStyleLowerCase);

  // Each text breaks one rule, named beside it, and must be refused with a message.
  const char* faulty[] = {
      "DIALOG A 1 2 3 4 - \"x\"\n",                         // no END
      "DIALOG A 1 2 3 4 - \"x\"\nFRAME 1 0 0 1 1 - \"\"\nEND\n",  // unknown kind
      "DIALOG A 1 2 3 4 BOLD \"x\"\nEND\n",                 // unknown style
      "DIALOG A 1 2 x 4 - \"x\"\nEND\n",                    // not a number
      "DIALOG A 1 2 3 4 - \"x\nEND\n",                      // open quote
      "EDIT 1 0 0 1 1 - \"\"\n",                            // outside a dialog
  };
  for (const char* text : faulty) {
    std::vector<DialogTemplate> none;
    EXPECT_FALSE(ParseDialogTemplates(text, none, error)) << text;
    EXPECT_FALSE(error.empty());
  }
}

TEST(DialogTemplates, ProgramTemplates) {
  std::vector<DialogTemplate> templates = ProgramTemplates();
  struct Expected {
    const char* name;
    int width, height;
    std::size_t controls;
  };
  // The alert boxes form two series, 70 and 54 units high, each with 4, 5 and 6 controls.
  const Expected expected[] = {
      {"PARAM1", 294, 122, 32},   {"ALERTBOX1", 180, 70, 4}, {"ALERTBOX2", 180, 70, 5},
      {"ALERTBOX3", 180, 70, 6}, {"ALERTBOX4", 180, 54, 4}, {"ALERTBOX5", 180, 54, 5},
      {"ALERTBOX6", 180, 54, 6}, {"ABOUTBOX", 160, 78, 2},
  };
  for (const Expected& e : expected) {
    const DialogTemplate* t = FindDialogTemplate(templates, e.name);
    ASSERT_NE(t, nullptr) << e.name;
    EXPECT_EQ(t->width, e.width) << e.name;
    EXPECT_EQ(t->height, e.height) << e.name;
    EXPECT_EQ(t->controls.size(), e.controls) << e.name;
    EXPECT_FALSE(t->style & kStyleSystemMenu) << e.name;
  }
  // The result can be dereferenced without a check: the loop above has already ended the test if
  // one of the listed templates is missing.
  const DialogTemplate& param = *FindDialogTemplate(templates, "PARAM1");
  // These 19 ids are looked up by number; the other controls of the 32 are covered only by the
  // count.
  for (int id : {180, 181, 182, 200, 201, 202, 203, 204, 300, 301, 302, 303, 304, 305, 306, 307, 308, 1, 2}) {
    EXPECT_NE(FindControlTemplate(param, id), nullptr) << id;
  }
  const ControlTemplate* format = FindControlTemplate(param, 180);
  EXPECT_EQ(format->kind, ControlKind::kDropDownList);
  // In a Windows dialog template, the height of a drop-down list includes its opened list, hence
  // 92 units for a control that shows one line when closed.
  EXPECT_EQ(format->height, 92);
  EXPECT_EQ(FindControlTemplate(param, 1)->kind, ControlKind::kDefaultPushButton);
  const ControlTemplate* button = FindControlTemplate(*FindDialogTemplate(templates, "ALERTBOX6"), 553);
  EXPECT_EQ(button->x, 114);
  EXPECT_EQ(button->y, 38);
}

}  // namespace
}  // namespace dxfkrd::platform
