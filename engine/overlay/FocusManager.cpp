/*
 * Keeps track of which control has the keyboard focus and passes the application's key and text
 * events to it. Controls register and unregister themselves through their base class, and the
 * manager holds plain pointers to them. Eligibility is checked when the focus is read, while the
 * stored focus is only corrected by validation, which therefore runs before keys, text and tab
 * moves are handled. A request for a control that is not shown yet waits in a single pending slot.
 */
#include "engine/overlay/FocusManager.h"

#include <algorithm>

#include "engine/app/Application.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/overlay/Focusable.h"

namespace engine {

FocusManager::FocusManager(Application& app, DisplayObjectContainer& root) : app_(app), root_(root) {
    keyListener_ = app_.addEventListener(KeyEvent::KEY_DOWN, [this](Event& e) { onKey(e); });
    textListener_ = app_.addEventListener(TextInputEvent::TEXT_INPUT, [this](Event& e) { onText(e); });
}

FocusManager::~FocusManager() {
    app_.removeEventListener(keyListener_);
    app_.removeEventListener(textListener_);
    // Controls may live longer than the manager, so their back pointers are cleared to keep their
    // destructors from calling into it.
    for (Focusable* c : controls_)
        c->focus_ = nullptr;
    if (textInput_) app_.platform().setTextInput(false);
}

double FocusManager::nowMs() const {
    return app_.clock().nowMs();
}

void FocusManager::add(Focusable* control) {
    controls_.push_back(control);
}

void FocusManager::remove(Focusable* control) {
    std::erase(controls_, control);
    if (pending_ == control) pending_ = nullptr;
    if (focused_ == control) {
        // The control is going away: no focus-out, it could not take it any more.
        focused_ = nullptr;
        refreshTextInput();
    }
}

bool FocusManager::eligible(Focusable* control) const {
    if (!control || !control->acceptsFocus()) return false;
    DisplayObject& object = control->focusObject();
    return root_.contains(&object) && object.visibleWithAncestors();
}

Focusable* FocusManager::focus() const {
    return eligible(focused_) ? focused_ : nullptr;
}

void FocusManager::setFocus(Focusable* control) {
    // Any new request, including null, cancels the one still waiting.
    pending_ = nullptr;
    if (control && !eligible(control)) {
        // Not on the overlay yet (a dialog readied before it is shown): it takes the focus
        // when it gets there, unless the focus is moved before.
        if (control->acceptsFocus()) pending_ = control;
        // With null passed on, the present holder loses the focus even though the requested
        // control has to wait.
        control = nullptr;
    }
    moveTo(control);
}

void FocusManager::moveTo(Focusable* control) {
    if (control == focused_) return;
    Focusable* old = focused_;
    // Set before any callback runs, so focus-out handlers asking for the focus already see the new
    // state, and a nested focus change is not overwritten afterwards.
    focused_ = control;
    if (old) {
        old->focusOut();
        Event out{std::string(FOCUS_OUT)};
        old->focusObject().dispatchEvent(out);
    }
    // A focus-out listener may have moved the focus itself.
    if (focused_ == control && control) {
        control->focusIn();
        Event in{std::string(FOCUS_IN)};
        control->focusObject().dispatchEvent(in);
    }
    refreshTextInput();
}

void FocusManager::validate() {
    if (focused_ && !eligible(focused_)) moveTo(nullptr);
    if (pending_ && !pending_->acceptsFocus()) pending_ = nullptr;
    // A waiting control gets the focus only while nobody holds it. The slot is emptied first, so
    // listeners that set a new pending control during the move keep it.
    if (!focused_ && pending_ && eligible(pending_)) {
        Focusable* next = pending_;
        pending_ = nullptr;
        moveTo(next);
    }
}

std::vector<Focusable*> FocusManager::tabOrder() const {
    std::vector<Focusable*> order;
    for (Focusable* c : controls_)
        if (c->tabIndex() >= 0 && c->tabEnabled() && eligible(c)) order.push_back(c);
    // The stable sort keeps registration order among equal tab indexes.
    std::stable_sort(order.begin(), order.end(),
                     [](const Focusable* a, const Focusable* b) { return a->tabIndex() < b->tabIndex(); });
    return order;
}

void FocusManager::moveFocus(bool forward) {
    validate();
    const std::vector<Focusable*> order = tabOrder();
    if (order.empty()) return;
    Focusable* current = focus();
    const auto at = std::find(order.begin(), order.end(), current);
    Focusable* next = nullptr;
    // Nothing focused, or a focused control outside the tab order: Tab enters at the front,
    // Shift-Tab at the back. Otherwise the ends wrap, so in A, B, C, Tab on C goes to A.
    if (at == order.end())
        next = forward ? order.front() : order.back();
    else if (forward)
        next = std::next(at) == order.end() ? order.front() : *std::next(at);
    else
        next = at == order.begin() ? order.back() : *std::prev(at);
    // When the only control in the order is already focused, it is not told that it was left.
    if (current && next != current) current->tabbedAway();
    setFocus(next);
}

void FocusManager::onKey(Event& e) {
    auto* key = e.as<KeyEvent>();
    // Back and Home never reach the controls and keep their default handling.
    if (!key || key->key() == Key::Back || key->key() == Key::Home) return;
    if (key->key() == Key::Tab) {
        moveFocus(!key->shift());
        key->preventDefault();
        return;
    }
    validate();
    Focusable* target = focus();
    if (!target) return;
    // Held alive: a listener may remove the control from the overlay.
    const auto keep = target->focusObject().shared_from_this();
    target->keyDown(*key);
    // The control's own handling may have moved the focus; the key is then not announced on the
    // control that lost it.
    if (focus() != target) return;
    KeyEvent forwarded(key->key(), key->shift());
    target->focusObject().dispatchEvent(forwarded);
    // Listeners on the control see a separate event, so their veto has to be copied back to the
    // application's event.
    if (forwarded.defaultPrevented()) key->preventDefault();
}

void FocusManager::onText(Event& e) {
    auto* text = e.as<TextInputEvent>();
    validate();
    Focusable* target = focus();
    if (!text || !target) return;
    const auto keep = target->focusObject().shared_from_this();
    target->textInput(text->text());
    if (focus() != target) return;
    TextInputEvent forwarded(text->text());
    target->focusObject().dispatchEvent(forwarded);
}

void FocusManager::refreshTextInput() {
    // Uses the stored focus, not the eligible one, so text input for a hidden control stops once
    // validation clears it.
    const bool want = focused_ && focused_->wantsTextInput();
    if (want == textInput_) return;
    textInput_ = want;
    app_.platform().setTextInput(want);
}

}  // namespace engine
