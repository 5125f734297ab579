// The scripted terminal.
#include "tests/ui/tui/memory_terminal.h"

namespace ui::tui::test {

// The screen grid is built once from the starting size; resize steps change only m_size, and
// m_screen changes only when the front end calls show.
MemoryTerminal::MemoryTerminal(model::Size size, bool underline_shows)
    : m_size(size), m_underline_shows(underline_shows), m_screen(size) {}

void MemoryTerminal::press(model::Key key, unsigned modifiers) {
    m_script.push_back([key, modifiers]() -> std::optional<TerminalEvent> {
        return TerminalEvent::key_press(model::InputEvent::key_press(key, modifiers));
    });
}

// Each character becomes its own step, so type("abc") queues three typed events in order; an empty
// string queues nothing.
void MemoryTerminal::type(const std::string& characters) {
    for (char c : characters)
        m_script.push_back([c]() -> std::optional<TerminalEvent> {
            return TerminalEvent::key_press(model::InputEvent::typed(c));
        });
}

void MemoryTerminal::click(model::Point at, MouseButton button) {
    m_script.push_back([at, button]() -> std::optional<TerminalEvent> {
        return TerminalEvent::click(at, button);
    });
}

void MemoryTerminal::resize(model::Size size) {
    // The new size takes effect only when the front end reaches this step, so size() reports the
    // old size until then; the step captures this, so the terminal must outlive its script.
    m_script.push_back([this, size]() -> std::optional<TerminalEvent> {
        m_size = size;
        return TerminalEvent::resized();
    });
}

void MemoryTerminal::then(std::function<void(const CellGrid& screen)> check) {
    // Returning nullopt makes next_event run the following step at once, so the check sees the
    // grid from the last show before the front end's next request.
    m_script.push_back([this, check = std::move(check)]() -> std::optional<TerminalEvent> {
        check(m_screen);
        return std::nullopt;
    });
}

void MemoryTerminal::act(std::function<void()> action) {
    m_script.push_back([action = std::move(action)]() -> std::optional<TerminalEvent> {
        action();
        return std::nullopt;
    });
}

void MemoryTerminal::show(const CellGrid& grid) {
    m_screen = grid;
    ++m_shown_count;
}

// Runs and drops steps from the front until one yields an event, running any then or act steps it
// passes; with the script empty, every call returns input_closed.
TerminalEvent MemoryTerminal::next_event() {
    while (!m_script.empty()) {
        // The step is moved out and popped before it runs, so a step that queues more steps
        // appends them behind the rest.
        Step step = std::move(m_script.front());
        m_script.pop_front();
        if (auto event = step())
            return *event;
    }
    return TerminalEvent::input_closed();
}

} // namespace ui::tui::test
