/*
 * Shows a finished replacement plan in a dialog: a summary, a hint about videos left out, the
 * table of rows and two buttons. The constructor takes the plan over, builds the model from it and
 * then calls the create functions, whose order is the order on screen, since each appends to the
 * same layout. No job is run from here: the start button emits start_requested and closes the
 * dialog as accepted, and whoever is connected does the work.
 */
#include "shell/pairing_preview.h"

#include "shell/pairing_preview_model.h"
#include "shell/widget_makers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace avbatch {

namespace {

// The order of the tests is the precedence: a table beats names, names beat random, random beats
// cyclic. With both by_name and random set, the text says pairing by name. With nothing set, it is
// pairing in order.
QString pairing_name(const PairingPreviewSource &source) {
  if (!source.table.isEmpty())
    return QStringLiteral("按配对表 %1").arg(source.table);
  if (source.by_name)
    return QStringLiteral("按文件名配对");
  if (source.random)
    return QStringLiteral("随机分配");
  if (source.cyclic)
    return QStringLiteral("循环添加");
  return QStringLiteral("按顺序配对");
}

QLabel *make_text(const QString &object_name) {
  auto *l = new QLabel;
  l->setObjectName(object_name);
  l->setWordWrap(true);
  // File and table names may hold characters such as < or &; as plain text they are shown as they
  // are, not read as markup.
  l->setTextFormat(Qt::PlainText);
  return l;
}

} // namespace

PairingPreview::PairingPreview(ReplacePreview preview, const PairingPreviewSource &source,
                               QWidget *parent)
    : QDialog(parent), preview_(std::move(preview)) {
  setObjectName(QStringLiteral("pairingPreview"));
  setWindowTitle(QStringLiteral("预览配对"));
  // Built from the member, as the parameter has been moved from by now. It must exist before
  // create_texts, which asks it for the renamed rows, and create_table, which shows it.
  model_ = new PairingPreviewModel(preview_, this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(8);
  create_texts(source);
  create_table();
  create_buttons();
  resize(1200, 620);
}

void PairingPreview::create_texts(const PairingPreviewSource &source) {
  // The cast holds because the constructor installs a QVBoxLayout before any create function runs.
  auto *layout = static_cast<QVBoxLayout *>(this->layout());
  summary_ = make_text(QStringLiteral("previewSummary"));
  QString summary = QStringLiteral("视频 %1 个，音频 %2 个，%3：共 %4 个任务。")
                        .arg(source.videos)
                        .arg(source.audios)
                        .arg(pairing_name(source))
                        .arg(preview_.jobs.size());
  // The same precedence as in pairing_name: the note about a new draw appears only where the
  // summary names the random pairing, since a table or names would leave nothing to draw.
  if (source.random && !source.by_name && source.table.isEmpty())
    summary += QStringLiteral("“按此计划开始”按下表的配对处理；关闭本窗口后点击“开始替换/添加”"
                              "会重新随机抽取。");
  if (model_->renamed_rows() > 0)
    summary += QStringLiteral("标色的 %1 行：输出文件名已被占用，已自动改名，不会覆盖任何文件。")
                   .arg(model_->renamed_rows());
  summary_->setText(summary);
  layout->addWidget(summary_);

  hint_ = make_text(QStringLiteral("previewHint"));
  // The reason given follows the pairing rule, table first, then names. The last text covers the
  // rest and proposes the cyclic and random boxes.
  if (!preview_.left_out.isEmpty()) {
    if (!source.table.isEmpty())
      hint_->setText(QStringLiteral("表末 %1 个视频未配对，不处理（配对表中没有列出这些视频）。")
                         .arg(preview_.left_out.size()));
    else if (source.by_name)
      hint_->setText(
          QStringLiteral("表末 %1 个视频未配对，不处理（按文件名配对时，没有同名音频的视频不处理；"
                         "比较时不计扩展名、大小写、全角半角、空格和 _ - .）。")
              .arg(preview_.left_out.size()));
    else
      hint_->setText(
          QStringLiteral("表末 %1 个视频未配对，不处理（按顺序配对时，音频用完后的视频不处理）。"
                         "勾选“循环添加”或“随机分配”可为每个视频配上音频。")
              .arg(preview_.left_out.size()));
    hint_->setStyleSheet(QStringLiteral("color: #A04000;"));
  } else {
    // A hidden label takes no room in the layout, so the table moves up below the summary.
    hint_->hide();
  }
  layout->addWidget(hint_);
}

void PairingPreview::create_table() {
  table_ = new QTableView;
  table_->setObjectName(QStringLiteral("previewTable"));
  // The model comes before the column widths: without its columns the header has no sections to
  // resize, and the widths would be lost.
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setWordWrap(false);
  table_->setTextElideMode(Qt::ElideMiddle);
  // Fixed row heights and set column widths: nothing is measured per row,
  // so a thousand rows show as fast as ten.
  QHeaderView *rows = table_->verticalHeader();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  // Taken once from the dialog's font: a height of 16 gives rows of 24 pixels.
  rows->setDefaultSectionSize(fontMetrics().height() + 8);
  QHeaderView *columns = table_->horizontalHeader();
  columns->setSectionResizeMode(QHeaderView::Interactive);
  // The last column fills what the others leave, so the table has no empty strip at its right.
  columns->setStretchLastSection(true);
  // Wide enough for typical texts; longer ones are shortened in the middle
  // and shown whole in their tooltip.
  const auto width_of = [this](const QString &sample) {
    // Measured in the table's own font, with 16 pixels to spare: a sample 180 wide gives a column
    // of 196.
    return table_->fontMetrics().horizontalAdvance(sample) + 16;
  };
  table_->setColumnWidth(PairingPreviewModel::VideoColumn,
                         width_of(QStringLiteral("某某某视频文件名称_第10集.mp4")));
  table_->setColumnWidth(PairingPreviewModel::AudioColumn,
                         width_of(QStringLiteral("某某背景音乐名称_10.mp3")));
  table_->setColumnWidth(PairingPreviewModel::BedColumn,
                         width_of(QStringLiteral("从第 20.0 秒播至结尾，再从头截取 10.0 秒（音频 "
                                                 "60.0 秒），开头淡入 2 秒，结尾淡出 1.5 秒")));
  // With a stretch of 1 the table takes the extra height when the dialog grows.
  static_cast<QVBoxLayout *>(layout())->addWidget(table_, 1);
}

void PairingPreview::create_buttons() {
  auto *row = new QHBoxLayout;
  // The leading stretch pushes both buttons to the right edge.
  row->addStretch(1);
  start_button_ = make_button(QStringLiteral("按此计划开始"), QStringLiteral("previewStart"));
  connect(start_button_, &QPushButton::clicked, this, [this] {
    // Emitted before accept, so a directly connected slot runs while the dialog is still open with
    // its plan.
    emit start_requested();
    accept();
  });
  row->addWidget(start_button_);
  row->addSpacing(6);
  close_button_ = make_button(QStringLiteral("关闭"), QStringLiteral("previewClose"));
  // Closing this way, like the Esc key, ends in reject and emits no start_requested.
  connect(close_button_, &QPushButton::clicked, this, &QDialog::reject);
  row->addWidget(close_button_);
  static_cast<QVBoxLayout *>(layout())->addLayout(row);
}

} // namespace avbatch
