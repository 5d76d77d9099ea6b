/*
 * Stands in for the user and the window when an Editor runs in a test. The test fills the answer
 * queues of ScriptedDialogs first and then runs a command; a dialog call records that it was made,
 * and one that needs an answer takes it from the front of its queue and returns at once, so
 * nothing waits for input. FakeView holds the last state the commands pushed, with counters and a
 * log of fills where that state alone would hide repeated calls. Both keep their data in public
 * members, which a test reads and may change between commands.
 */
#pragma once
// Scripted dialogs and a recording view, so editor commands run headless in tests.
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "editor/dialogs.h"
#include "editor/editor_view.h"

namespace quibor::testing {

struct Box {
  MessageKind kind;
  std::string title;
  std::string text;
  // Compares kind, title and text, so a test can write the box it expects as a value and check it
  // whole.
  friend bool operator==(const Box&, const Box&) = default;
  // GoogleTest finds this by argument-dependent lookup and prints it when a comparison of boxes
  // fails, e.g. warning "Attention" / "Select a texture".
  friend void PrintTo(const Box& box, std::ostream* os) {
    // Indexed by the enumerator's value, so these names must stay in the order of MessageKind.
    static const char* const KIND[] = {"information", "warning", "error"};
    *os << KIND[static_cast<int>(box.kind)] << " \"" << box.title << "\" / \"" << box.text << '"';
  }
};

// Answers each dialog from its own queue, in order; an empty queue answers "cancelled".
// Records every request and every box.
class ScriptedDialogs : public Dialogs {
 public:
  // The inner optional lets a test script a cancel between answers: {"a.spa", nullopt, "b.spa"}
  // opens, cancels, then opens again. A queue that has run out also cancels, so a forgotten answer
  // shows up as a cancelled command and not as a hang.
  std::deque<std::optional<std::string>> open_answers;
  std::deque<std::optional<std::string>> save_answers;
  std::deque<std::optional<std::string>> folder_answers;
  std::deque<std::optional<ChosenColor>> color_answers;
  // No optional here, since the enum has its own cancel. EditorTest::open adds `discard` at the
  // back when the document has unsaved changes, so an answer left over from an earlier step would
  // be used before it.
  std::deque<DiscardAnswer> discard_answers;  // empty: cancel
  std::deque<std::optional<std::size_t>> member_answers;
  std::deque<std::optional<std::size_t>> archive_answers;

  std::vector<OpenFileRequest> open_requests;
  std::vector<SaveFileRequest> save_requests;
  int folder_requests = 0;
  int color_requests = 0;
  std::vector<RgbTriple> color_presets;  // the colour each chooser opened on
  std::vector<MemberChoiceRequest> member_requests;
  std::vector<ArchiveChoiceRequest> archive_requests;
  // EditorTest::open empties this list once the archive is open, but not the questions or the
  // request lists, which keep growing over the whole test.
  std::vector<Box> boxes;
  std::vector<Box> questions;  // the question boxes, kind information

  // The window's palette tools and drops.
  std::deque<std::optional<ChosenFile>> typed_save_answers;
  std::deque<std::optional<std::size_t>> texture_answers;
  // The recolour dialog reports each of `recolor_steps` in turn (running `during_recolor` after
  // each), then answers with the front of `recolor_answers`.
  std::vector<RecolorOptions> recolor_steps;
  std::function<void()> during_recolor;
  std::deque<std::optional<RecolorOptions>> recolor_answers;
  std::deque<ImportAnswer> import_answers;  // empty: cancel

  std::vector<SaveFileRequest> typed_save_requests;
  std::vector<TextureChoiceRequest> texture_requests;
  std::vector<std::string> recolor_requests;  // the texture each dialog was for
  std::vector<Box> import_questions;

  std::optional<std::string> open_file(const OpenFileRequest& request) override {
    open_requests.push_back(request);
    return next(open_answers);
  }
  std::optional<std::string> save_file(const SaveFileRequest& request) override {
    save_requests.push_back(request);
    return next(save_answers);
  }
  std::optional<std::string> choose_folder() override {
    ++folder_requests;
    return next(folder_answers);
  }
  std::optional<ChosenColor> choose_color(RgbTriple preset) override {
    ++color_requests;
    color_presets.push_back(preset);
    return next(color_answers);
  }
  std::optional<std::size_t> choose_member(const MemberChoiceRequest& request) override {
    member_requests.push_back(request);
    return next(member_answers);
  }
  std::optional<std::size_t> choose_archive(const ArchiveChoiceRequest& request) override {
    archive_requests.push_back(request);
    return next(archive_answers);
  }
  void message(MessageKind kind, const std::string& title, const std::string& text) override {
    boxes.push_back({kind, title, text});
  }
  std::optional<ChosenFile> save_file_typed(const SaveFileRequest& request) override {
    typed_save_requests.push_back(request);
    return next(typed_save_answers);
  }
  std::optional<std::size_t> choose_texture(const TextureChoiceRequest& request) override {
    texture_requests.push_back(request);
    return next(texture_answers);
  }
  std::optional<RecolorOptions> choose_recolor(
      const std::string& texture, const std::function<void(const RecolorOptions&)>& preview) override {
    recolor_requests.push_back(texture);
    // The steps are read and not used up, so a second recolour dialog plays them again. The hook
    // runs after the preview has returned and can look at the previewed state; it must not add to
    // or clear recolor_steps, which would invalidate this loop.
    for (const RecolorOptions& step : recolor_steps) {
      preview(step);
      if (during_recolor) during_recolor();
    }
    return next(recolor_answers);
  }
  ImportAnswer ask_import(const std::string& title, const std::string& text) override {
    import_questions.push_back({MessageKind::information, title, text});
    if (import_answers.empty()) return ImportAnswer::cancel;
    const ImportAnswer answer = import_answers.front();
    import_answers.pop_front();
    return answer;
  }
  // Recorded with the question on a line of its own below the text.
  DiscardAnswer ask_discard(const std::string& title, const std::string& text,
                            const std::string& question) override {
    questions.push_back({MessageKind::information, title, text + "\n" + question});
    if (discard_answers.empty()) return DiscardAnswer::cancel;
    const DiscardAnswer answer = discard_answers.front();
    discard_answers.pop_front();
    return answer;
  }

 private:
  // Shared by the queues whose elements are optionals; T is deduced from the queue. The emptiness
  // check has to come first, because front() on an empty deque is undefined. The front is popped
  // even when it holds nothing, so a scripted cancel uses up one turn.
  template <class T>
  static std::optional<T> next(std::deque<std::optional<T>>& queue) {
    if (queue.empty()) return std::nullopt;
    // Emplaced, not copied: g++ 12 takes a copied optional's payload for uninitialised.
    std::optional<T> answer;
    if (queue.front()) answer.emplace(std::move(*queue.front()));
    queue.pop_front();
    return answer;
  }
};

// Keeps what the commands put on screen.
class FakeView : public EditorView {
 public:
  std::vector<std::string> rows;
  std::vector<std::string> row_details;
  std::optional<std::size_t> selection;
  std::optional<RgbaImage> image;
  std::optional<PaletteBinding> binding;
  std::vector<Swatch> swatches;
  // Fills in call order, duplicates included. They are not applied to `swatches`, and neither a
  // new palette nor clear_palette empties the log.
  std::vector<std::pair<std::size_t, std::string>> fills;
  bool loaded = false;
  int loaded_calls = 0;
  // Both image calls store into `image`, so only the two counts tell a fresh showing from an
  // update in place.
  int show_image_calls = 0;
  int update_image_calls = 0;  // images shown keeping zoom and pan

  // New rows drop the details and the selection, so a command that wants either must set it after
  // the rows.
  void set_rows(const std::vector<std::string>& new_rows) override {
    rows = new_rows;
    row_details.clear();
    selection.reset();
  }
  void set_row_details(const std::vector<std::string>& details) override { row_details = details; }
  std::optional<std::size_t> selected_row() const override { return selection; }
  void select_row(std::size_t row) override { selection = row; }
  void show_image(const RgbaImage& img) override {
    image = img;
    ++show_image_calls;
  }
  void update_image(const RgbaImage& img) override {
    image = img;
    ++update_image_calls;
  }
  void clear_image() override { image.reset(); }
  void show_palette(const PaletteBinding& b, const std::vector<Swatch>& s) override {
    binding = b;
    swatches = s;
  }
  void clear_palette() override {
    binding.reset();
    swatches.clear();
  }
  void set_swatch_fill(std::size_t slot, const std::string& text) override { fills.emplace_back(slot, text); }
  // Counts the calls even when the value stays the same, so a test can catch a needless or missing
  // one.
  void set_loaded_state(bool value) override {
    loaded = value;
    ++loaded_calls;
  }
};

}  // namespace quibor::testing
