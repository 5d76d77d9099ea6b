/*
 * Turns the editor's dialog requests into modal Qt dialogs over one parent window and their
 * results into plain standard types, so the caller handles no Qt values. Paths from the file and
 * folder dialogs pass through remember, which also moves the starting folder for the next one.
 * Both save calls share run_save_dialog and differ in whether the chosen filter sets the
 * extension. Where an answer is optional, an empty one means the user backed out; the message box
 * questions have a cancel value instead.
 */
#include "app/qt_dialogs.h"

#include "app/archive_chooser.h"
#include "app/recolour_dialog.h"
#include "app/row_chooser.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace quibor {

namespace {

// Reads the text as UTF-8; toStdString on the way back writes UTF-8 as well, so names beyond ASCII
// survive the round trip.
QString qs(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

// A label "Palettes" with the patterns "*.gpl" and "*.pal" gives "Palettes (*.gpl *.pal)". The
// order of the filters is kept, and run_save_dialog relies on that when it splits the text at ";;"
// to turn a filter back into its index.
QString filter_text(const std::vector<FileFilter>& filters) {
  QStringList parts;
  for (const auto& filter : filters) {
    QStringList patterns;
    for (const auto& p : filter.patterns) patterns.push_back(qs(p));
    parts.push_back(qs(filter.label) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                    QLatin1Char(')'));
  }
  return parts.join(QStringLiteral(";;"));
}

QtDialogs::QtDialogs(QWidget* parent, const QString& start_folder)
    : parent_(parent), folder_(start_folder.isEmpty() ? QDir::currentPath() : start_folder) {}

// Qt reports a cancelled chooser as an empty string; that returns nothing and leaves folder_ as it
// was. A file "/a/b/fire.spa" makes the next dialog start in "/a/b", a chosen folder "/a/b" in
// "/a/b" itself.
std::optional<std::string> QtDialogs::remember(const QString& chosen, bool is_folder) {
  if (chosen.isEmpty()) return std::nullopt;
  folder_ = is_folder ? chosen : QFileInfo(chosen).absolutePath();
  return chosen.toStdString();
}

std::optional<std::string> QtDialogs::open_file(const OpenFileRequest& request) {
  return remember(
      QFileDialog::getOpenFileName(parent_, qs(request.title), folder_, filter_text(request.filters)), false);
}

std::optional<std::string> QtDialogs::save_file(const SaveFileRequest& request) {
  const auto chosen = run_save_dialog(request, false);
  if (!chosen) return std::nullopt;
  return chosen->path;
}

std::optional<ChosenFile> QtDialogs::save_file_typed(const SaveFileRequest& request) {
  return run_save_dialog(request, true);
}

// Built by hand rather than with getSaveFileName because the default suffix and the filter finally
// selected are both needed. The folder is remembered only once a file has been accepted.
std::optional<ChosenFile> QtDialogs::run_save_dialog(const SaveFileRequest& request, bool suffix_by_filter) {
  QFileDialog dialog(parent_, qs(request.title));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDirectory(folder_);
  if (!request.filters.empty()) dialog.setNameFilter(filter_text(request.filters));
  QString suffix = qs(request.default_extension);
  // A default extension of ".png" or "png" ends up as "png" either way.
  if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
  dialog.setDefaultSuffix(suffix);
  if (!request.initial_name.empty()) dialog.selectFile(qs(request.initial_name));
  // The same texts in the same order as request.filters, so a position in this list is an index
  // into that vector.
  const QStringList filters = filter_text(request.filters).split(QStringLiteral(";;"));
  if (suffix_by_filter) {
    // A name typed without an extension takes the one of the kind chosen: "fire" is "fire.gpl".
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &request, &filters](const QString& f) {
          // A filter that is not in the list gives -1, which the cast turns into a huge number, so
          // the range test below catches it too.
          const auto i = static_cast<std::size_t>(filters.indexOf(f));
          if (i >= request.filters.size() || request.filters[i].patterns.empty()) return;
          // "*.gpl" becomes "gpl". This runs when the user picks a filter; until then the
          // request's default extension stands. The captured references hold because exec returns
          // before the locals go.
          dialog.setDefaultSuffix(qs(request.filters[i].patterns.front()).remove(QStringLiteral("*.")));
        });
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  const auto path = remember(chosen.front(), false);
  if (!path) return std::nullopt;
  const qsizetype filter = filters.indexOf(dialog.selectedNameFilter());
  // A selected filter that is not found counts as the first one, index 0.
  return ChosenFile{*path, filter < 0 ? 0 : static_cast<std::size_t>(filter)};
}

std::optional<std::string> QtDialogs::choose_folder() {
  return remember(QFileDialog::getExistingDirectory(parent_, QString(), folder_), true);
}

// A cancelled colour dialog returns an invalid colour. Otherwise the choice goes back both as
// numbers and as text: 255, 128, 0 comes with "#ff8000".
std::optional<ChosenColor> QtDialogs::choose_color(RgbTriple preset) {
  const QColor color = QColorDialog::getColor(QColor(preset.r, preset.g, preset.b), parent_);
  if (!color.isValid()) return std::nullopt;
  return ChosenColor{color.red(), color.green(), color.blue(), color.name(QColor::HexRgb).toStdString()};
}

// The result of exec is not looked at here or in choose_texture: chosen() alone decides, so it has
// to be empty after a cancel.
std::optional<std::size_t> QtDialogs::choose_member(const MemberChoiceRequest& request) {
  RowChooser dialog(request.title, request.label, request.rows, parent_, request.current);
  dialog.exec();
  return dialog.chosen();
}

std::optional<std::size_t> QtDialogs::choose_texture(const TextureChoiceRequest& request) {
  RowChooser dialog(request.title, request.label, request.rows, parent_);
  dialog.exec();
  return dialog.chosen();
}

// The preview callback is handed to the dialog and may run many times before exec returns. A
// cancel returns nothing and sends no last preview, so putting the picture back is up to the
// caller.
std::optional<RecolorOptions> QtDialogs::choose_recolor(
    const std::string& texture, const std::function<void(const RecolorOptions&)>& preview) {
  RecolorDialog dialog(qs(texture), preview, parent_);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.choice();
}

// Both palette buttons have the same role, so the answer is told by comparing the clicked button's
// pointer. Enter takes the new palette; Escape or closing the box counts as Cancel.
ImportAnswer QtDialogs::ask_import(const std::string& title, const std::string& text) {
  QMessageBox box(QMessageBox::Question, qs(title), qs(text), QMessageBox::Cancel, parent_);
  QPushButton* fresh = box.addButton(QStringLiteral("&New palette"), QMessageBox::AcceptRole);
  QPushButton* original = box.addButton(QStringLiteral("&Original palette"), QMessageBox::AcceptRole);
  box.setDefaultButton(fresh);
  box.setEscapeButton(QMessageBox::Cancel);
  box.exec();
  if (box.clickedButton() == fresh) return ImportAnswer::new_palette;
  if (box.clickedButton() == original) return ImportAnswer::original_palette;
  return ImportAnswer::cancel;
}

std::optional<std::size_t> QtDialogs::choose_archive(const ArchiveChoiceRequest& request) {
  ArchiveChooserDialog dialog(qs(request.title), qs(request.label), request.rows, parent_);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.chosen();
}

// Each box blocks until it is dismissed, so the caller goes on only after the user has seen the
// message.
void QtDialogs::message(MessageKind kind, const std::string& title, const std::string& text) {
  switch (kind) {
    case MessageKind::information:
      QMessageBox::information(parent_, qs(title), qs(text));
      break;
    case MessageKind::warning:
      QMessageBox::warning(parent_, qs(title), qs(text));
      break;
    case MessageKind::error:
      QMessageBox::critical(parent_, qs(title), qs(text));
      break;
  }
}

// Cancel is both the default and the escape button, so a hasty Enter or Escape neither saves nor
// discards anything.
DiscardAnswer QtDialogs::ask_discard(const std::string& title, const std::string& text,
                                     const std::string& question) {
  QMessageBox box(QMessageBox::Question, qs(title), qs(text),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent_);
  box.setInformativeText(qs(question));
  box.setDefaultButton(QMessageBox::Cancel);
  box.setEscapeButton(QMessageBox::Cancel);
  box.exec();
  if (box.clickedButton() == box.button(QMessageBox::Save)) return DiscardAnswer::save;
  return box.clickedButton() == box.button(QMessageBox::Discard) ? DiscardAnswer::discard
                                                                 : DiscardAnswer::cancel;
}

}  // namespace quibor
