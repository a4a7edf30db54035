#pragma once

#include <string>
#include <vector>

namespace vemu {

// The forms in which Qt's settings class writes a value that is not plain
// text: @String(..), @ByteArray(..), @Variant(..) with a serialised value
// named by Qt's type number, @Rect(..), @Size(..), @Point(..), @DateTime(..),
// @Invalid(), and @@ for a text that starts with @. The program writes plain
// text only; these readings exist so that a settings file an older release
// wrote through Qt, or that Qt's tools edited, reads as it did before.
//
// Each takes a value as the INI text gives it (quotes and escapes already
// resolved, blanks around it dropped) and gives the text it stands for:
// numbers, truth values and texts as their text, other values as no text.

// One value: unchanged unless it starts with @.
std::string value_form_text(std::string value);

// A list (a value with unquoted commas): its items joined with plain commas,
// or no text when an item is of a form other than text.
std::string list_form_text(std::vector<std::string> items);

}  // namespace vemu
