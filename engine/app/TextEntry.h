#pragma once
// The platform's text entry beside SDL's: in the browser a hidden text field that takes typing
// (touch devices show their keyboard only for a focused field) and hands it to the program as
// SDL text events. Natively SDL's own text input is all there is, and this does nothing.

namespace engine {

void showTextEntry(bool on);

}  // namespace engine
