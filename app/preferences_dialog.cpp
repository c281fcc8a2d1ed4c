#include "app/preferences_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "download/limits.h"

namespace mevra::app {

using download::ExistingFilePolicy;

PreferencesDialog::PreferencesDialog(const DownloadSettings& settings, int archived_songs,
                                     QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(tr("设置"));
  setModal(true);
  PreferencesControls& c = controls_;

  c.spn_parallel = new QSpinBox(this);
  c.spn_parallel->setRange(1, download::kMaxParallelDownloads);
  c.spn_parallel->setValue(settings.parallel_downloads);
  c.spn_parallel->setSuffix(tr(" 首"));

  c.cbb_existing = new QComboBox(this);
  c.cbb_existing->addItem(tr("另存为新文件（加 _new 和音质）"));
  c.cbb_existing->addItem(tr("跳过，不下载"));
  c.cbb_existing->addItem(tr("覆盖原文件"));
  c.cbb_existing->setCurrentIndex(static_cast<int>(settings.existing_file));

  c.chk_archive = new QCheckBox(tr("记录已下载的歌曲，下次跳过"), this);
  c.chk_archive->setChecked(settings.use_archive);
  c.lbl_archive = new QLabel(this);
  c.btn_cleararchive = new QPushButton(tr("清空记录"), this);
  ShowArchiveCount(archived_songs);
  connect(c.btn_cleararchive, &QPushButton::clicked, this, [this] {
    clear_archive_ = true;
    ShowArchiveCount(0);
  });
  auto* archive_row = new QHBoxLayout;
  archive_row->addWidget(c.chk_archive);
  archive_row->addWidget(c.lbl_archive);
  archive_row->addStretch(1);
  archive_row->addWidget(c.btn_cleararchive);

  c.spn_retries = new QSpinBox(this);
  c.spn_retries->setRange(0, download::kMaxRetries);
  c.spn_retries->setValue(settings.retries);
  c.spn_retries->setSuffix(tr(" 次"));

  c.spn_speedlimit = new QSpinBox(this);
  c.spn_speedlimit->setRange(0, download::kMaxSpeedLimitKB);
  c.spn_speedlimit->setValue(settings.speed_limit_kb);
  c.spn_speedlimit->setSuffix(QStringLiteral(" KB/s"));
  c.spn_speedlimit->setSpecialValueText(tr("不限速"));

  c.chk_tags = new QCheckBox(tr("为没有标签的歌曲写入歌曲名和歌手名"), this);
  c.chk_tags->setChecked(settings.write_tags);

  c.spn_stall = new QSpinBox(this);
  c.spn_stall->setRange(download::kMinStallSeconds, download::kMaxStallSeconds);
  c.spn_stall->setValue(settings.stall_seconds);
  c.spn_stall->setSuffix(tr(" 秒"));

  c.chk_embedcover = new QCheckBox(tr("把封面写入歌曲"), this);
  c.chk_embedcover->setChecked(settings.extras.embed_cover);
  c.chk_savecover = new QCheckBox(tr("另存 cover.jpg 到歌曲所在文件夹"), this);
  c.chk_savecover->setChecked(settings.extras.save_cover);
  auto* cover_row = new QHBoxLayout;
  cover_row->addWidget(c.chk_embedcover);
  cover_row->addWidget(c.chk_savecover);
  cover_row->addStretch(1);

  c.cbb_lyrics = new QComboBox(this);
  c.cbb_lyrics->addItem(tr("写入歌曲"));
  c.cbb_lyrics->addItem(tr("另存 .lrc 文件"));
  c.cbb_lyrics->addItem(tr("写入歌曲并另存 .lrc 文件"));
  c.cbb_lyrics->addItem(tr("不要歌词"));
  c.cbb_lyrics->setCurrentIndex(static_cast<int>(settings.extras.lyrics));

  c.chk_playlist = new QCheckBox(tr("每批下载完成后生成播放列表（页面标题.m3u8）"), this);
  c.chk_playlist->setChecked(settings.playlist);

  c.chk_library = new QCheckBox(tr("保存位置中已有的歌曲标为“已在音乐库”，不勾选"), this);
  c.chk_library->setChecked(settings.use_library);

  c.chk_customname = new QCheckBox(tr("自定义"), this);
  c.edt_template = new QLineEdit(settings.name_template, this);
  c.edt_template->setPlaceholderText(QStringLiteral("{singer}/{singer} - {title}"));
  c.edt_template->setToolTip(tr("可用 {title} {singer} {id} {rate} {page}，“/”分隔文件夹"));
  c.lbl_templatepath = new QLabel(this);
  c.lbl_templatepath->setWordWrap(true);
  c.lbl_templatepath->setTextFormat(Qt::PlainText);
  auto* naming_row = new QHBoxLayout;
  naming_row->addWidget(c.chk_customname);
  naming_row->addWidget(c.edt_template, 1);
  connect(c.edt_template, &QLineEdit::textChanged, this, [this] { ShowTemplatePath(); });
  connect(c.chk_customname, &QCheckBox::toggled, this, [this] { ShowTemplatePath(); });
  c.cbb_proxy = new QComboBox(this);
  c.cbb_proxy->addItem(tr("按系统设置（环境变量）"));
  c.cbb_proxy->addItem(tr("不使用代理"));
  c.cbb_proxy->addItem(tr("使用下面的代理"));
  c.edt_proxy = new QLineEdit(this);
  c.edt_proxy->setPlaceholderText(QStringLiteral("http://user:password@host:port"));
  const QString proxy = settings.proxy.trimmed();
  if (proxy.compare(QLatin1String("system"), Qt::CaseInsensitive) == 0 || proxy.isEmpty()) {
    c.cbb_proxy->setCurrentIndex(0);
  } else if (proxy.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
    c.cbb_proxy->setCurrentIndex(1);
  } else {
    c.cbb_proxy->setCurrentIndex(2);
    c.edt_proxy->setText(proxy);
  }
  c.edt_proxy->setEnabled(c.cbb_proxy->currentIndex() == 2);
  connect(c.cbb_proxy, &QComboBox::currentIndexChanged, this,
          [this](int index) { controls_.edt_proxy->setEnabled(index == 2); });
  c.btn_proxytest = new QPushButton(tr("测试"), this);
  connect(c.btn_proxytest, &QPushButton::clicked, this, &PreferencesDialog::TestProxy);
  c.lbl_proxytest =
      new QLabel(tr("下载和检查更新立即使用新的代理设置，网页在下次启动后使用。"), this);
  c.lbl_proxytest->setWordWrap(true);
  auto* proxy_row = new QHBoxLayout;
  proxy_row->addWidget(c.cbb_proxy);
  proxy_row->addWidget(c.edt_proxy, 1);
  proxy_row->addWidget(c.btn_proxytest);

  auto* form = new QFormLayout;
  form->addRow(tr("同时下载："), c.spn_parallel);
  form->addRow(tr("文件已存在时："), c.cbb_existing);
  form->addRow(tr("下载记录："), archive_row);
  form->addRow(tr("失败后重试："), c.spn_retries);
  form->addRow(tr("限速："), c.spn_speedlimit);
  form->addRow(tr("歌曲标签："), c.chk_tags);
  form->addRow(tr("无数据超时："), c.spn_stall);
  form->addRow(tr("封面："), cover_row);
  form->addRow(tr("歌词："), c.cbb_lyrics);
  form->addRow(tr("播放列表："), c.chk_playlist);
  form->addRow(tr("音乐库："), c.chk_library);
  form->addRow(tr("文件名："), naming_row);
  form->addRow(QString(), c.lbl_templatepath);
  form->addRow(tr("代理："), proxy_row);
  form->addRow(QString(), c.lbl_proxytest);

  auto* buttons = new QDialogButtonBox(this);
  c.btn_ok = buttons->addButton(tr("确定"), QDialogButtonBox::AcceptRole);
  c.btn_cancel = buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
  c.btn_ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  ShowTemplatePath();
}

void PreferencesDialog::SetNaming(bool custom, const QString& save_folder,
                                  const download::TemplateValues& sample) {
  save_folder_ = save_folder;
  sample_ = sample;
  controls_.chk_customname->setChecked(custom);
  ShowTemplatePath();
}

bool PreferencesDialog::CustomNaming() const { return controls_.chk_customname->isChecked(); }

void PreferencesDialog::ShowTemplatePath() {
  const QString text = controls_.edt_template->text();
  const QString error = download::NameTemplateError(text);
  if (!error.isEmpty()) {
    controls_.lbl_templatepath->setText(error);
  } else {
    // The sample song, or a made-up one when the list is empty.
    download::TemplateValues sample = sample_;
    if (sample.id.isEmpty())
      sample = {tr("歌曲名"), tr("歌手名"), QStringLiteral("23470020"), QStringLiteral("320"),
                tr("新歌TOP100")};
    const QString folder = save_folder_.isEmpty() ? QString() : save_folder_ + QLatin1Char('/');
    controls_.lbl_templatepath->setText(
        folder + download::TemplateBaseName(text, sample, download::NameRules::kPosix) +
        QStringLiteral(".mp3"));
  }
  // An invalid template is refused only when it is to be used; otherwise it is not kept.
  controls_.btn_ok->setEnabled(error.isEmpty() || !controls_.chk_customname->isChecked());
}

void PreferencesDialog::ShowArchiveCount(int songs) {
  controls_.lbl_archive->setText(tr("（已记录 %1 首）").arg(songs));
  controls_.btn_cleararchive->setEnabled(songs > 0);
}

DownloadSettings PreferencesDialog::Settings() const {
  DownloadSettings settings;
  settings.parallel_downloads = controls_.spn_parallel->value();
  settings.existing_file = static_cast<ExistingFilePolicy>(controls_.cbb_existing->currentIndex());
  settings.use_archive = controls_.chk_archive->isChecked();
  settings.retries = controls_.spn_retries->value();
  settings.speed_limit_kb = controls_.spn_speedlimit->value();
  settings.write_tags = controls_.chk_tags->isChecked();
  settings.stall_seconds = controls_.spn_stall->value();
  settings.extras.embed_cover = controls_.chk_embedcover->isChecked();
  settings.extras.save_cover = controls_.chk_savecover->isChecked();
  settings.extras.lyrics = static_cast<download::LyricsMode>(controls_.cbb_lyrics->currentIndex());
  settings.playlist = controls_.chk_playlist->isChecked();
  settings.use_library = controls_.chk_library->isChecked();
  const QString name_template = controls_.edt_template->text().trimmed();
  if (download::NameTemplateError(name_template).isEmpty()) settings.name_template = name_template;
  settings.proxy = ProxySetting();
  return settings;
}

QString PreferencesDialog::ProxySetting() const {
  switch (controls_.cbb_proxy->currentIndex()) {
    case 1:
      return QStringLiteral("none");
    case 2:
      // An empty URL means nothing but the system's settings.
      if (!controls_.edt_proxy->text().trimmed().isEmpty()) {
        return controls_.edt_proxy->text().trimmed();
      }
      break;
  }
  return QStringLiteral("system");
}

void PreferencesDialog::TestProxy() {
  if (!OnProxyTest) return;
  // The test waits for the portal while messages are pumped; a second press meanwhile would
  // start a second test inside the first.
  controls_.btn_proxytest->setEnabled(false);
  controls_.lbl_proxytest->setText(tr("正在测试……"));
  const QString outcome = OnProxyTest(ProxySetting());
  controls_.lbl_proxytest->setText(outcome);
  controls_.btn_proxytest->setEnabled(true);
}

}  // namespace mevra::app
