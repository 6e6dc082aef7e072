#pragma once

// The dialog behind "预览配对…": the plan of "开始替换/添加" for the current
// lists and settings as a table (视频 | 音频 | 长度处理 | 输出文件), the videos
// left without an audio file at its end, renamed outputs marked, and
// "按此计划开始", which runs exactly the jobs shown.

#include "batch/replace_preview.h"

#include <QDialog>
#include <QString>

#include <vector>

class QLabel;
class QPushButton;
class QTableView;

namespace avbatch {

class PairingPreviewModel;

// How the preview's plan paired its lists, and of how many files.
struct PairingPreviewSource {
  int videos = 0;
  int audios = 0;
  bool random = false;
  bool cyclic = false;
  bool by_name = false;
  // The pairing table's file name; empty when there is none.
  QString table = QString();
};

class PairingPreview : public QDialog {
  Q_OBJECT
public:
  PairingPreview(ReplacePreview preview, const PairingPreviewSource &source,
                 QWidget *parent = nullptr);

  // The jobs of the plan shown, in its order.
  const std::vector<PlannedJob> &jobs() const { return preview_.jobs; }
  PairingPreviewModel *model() const { return model_; }

signals:
  // "按此计划开始" was pressed; the dialog closes.
  void start_requested();

private:
  void create_texts(const PairingPreviewSource &source);
  void create_table();
  void create_buttons();

  ReplacePreview preview_;
  PairingPreviewModel *model_ = nullptr;
  QLabel *summary_ = nullptr;
  QLabel *hint_ = nullptr;
  QTableView *table_ = nullptr;
  QPushButton *start_button_ = nullptr;
  QPushButton *close_button_ = nullptr;
};

} // namespace avbatch
