/*
 * Builds the six-page disk publication wizard on the shared wizard frame and turns its fields into
 * a disk job. The constructor lays out the pages and wires each splash field to the two preview
 * labels. It then fills in the title and the location, so the preview starts from them. Edits to
 * the colour, font and size fields restyle the preview through their own handlers, and clicks on
 * the swatch and on the font icon reach their dialogs through the event filter. The finish button
 * checks the title, works out the room the disk needs, and hands the settings to runJob as they
 * were typed.
 */
#include "publish/frmPubDisk.h"

#include "publish/PublishSpace.h"

#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/TargetPlace.h"
#include "core/util/StrConvert.h"
#include "platform/Forms.h"
#include "platform/FileDialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QEvent>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <future>

namespace vnk {

namespace {
// Fixed grey for the shadow label; the colour field never changes it, only the title's colour.
const QColor kShadowColour(0x40, 0x40, 0x40);

// Changes only the text role of the label's palette, so the label's font and any stylesheet
// background stay as they were.
void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}
} // namespace

// Trims blanks, then takes either "&H" (any case) followed by hexadecimal digits and an optional
// trailing "&", or plain decimal digits. Anything else, an empty remainder, or a value above 32
// bits gives false and leaves *number untouched, which swatchClick counts on to keep its default.
// For example "&hff&" gives 255, "255" gives 255, and "&H100000000" is refused.
bool parseColourNumber(const QString& text, quint32* number)
{
    QString t = text.trimmed();
    bool ok = false;
    quint64 value = 0;
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        t = t.mid(2);
        if (t.endsWith(QLatin1Char('&')))
            t.chop(1);
        value = t.toULongLong(&ok, 16);
    } else {
        value = t.toULongLong(&ok, 10);
    }
    if (!ok || value > 0xFFFFFFFFull)
        return false;
    *number = quint32(value);
    return true;
}

frmPubDisk* frmPubDisk::Open(QWidget* mainWindow)
{
    return openOver<frmPubDisk>(mainWindow);
}

// The six page titles match the six pages buildPages fills, page(0) to page(5).
frmPubDisk::frmPubDisk(QWidget* mainWindow)
    : frmPubWizard(mainWindow, WizardStyle{{QStringLiteral("开始"), QStringLiteral("标题与位置"), QStringLiteral("启动界面设置"),
                                            QStringLiteral("主体风格设置"), QStringLiteral("附加信息设置"), QStringLiteral("完成")},
                                           4305, QStringLiteral("光盘发布向导 - "), 200, QStringLiteral("生成光盘数据库"), false,
                                           QStringLiteral("光盘版发布")})
{
    setObjectName(QStringLiteral("frmPubDisk"));
    // Default dialogs. An invalid colour from QColorDialog, a false ok from QFontDialog or an
    // empty file name each mean the user cancelled, as the handlers below expect.
    pickColor = [](QWidget* owner, const QColor& initial) { return QColorDialog::getColor(initial, owner); };
    pickFont = [](QWidget* owner, QFont& font) {
        bool ok = false;
        font = QFontDialog::getFont(&ok, font, owner);
        return ok;
    };
    pickImage = [](QWidget* owner, const QString& title, const QString& filter) {
        return ChooseFileToOpen(owner, title, filter);
    };
    // Runs first, because the texts set below and the handlers those texts trigger need the page
    // widgets to exist.
    buildPages();

    // The rest of the load: the title (and so the preview), the location.
    txtDiskTitle->setText(SysSettings.LastProject);
    txtLocation->setText(DefaultPublicationLocation());
    // cmdFinish comes from the wizard frame; its click is handled here because the job's settings
    // come from this form's fields.
    connect(cmdFinish, &QPushButton::clicked, this, &frmPubDisk::cmdFinish_Click);
}

// Lays out pages 0 to 5 in twips through twipsRect. The splash fields are connected before they
// get their start values, so those values already reach the preview.
void frmPubDisk::buildPages()
{
    // 0: welcome
    addLabel(page(0), QStringLiteral("欢迎使用 VNK 光盘发布向导 ！"), twipsRect(0, 200, 4815, 300), true);
    addLabel(page(0), QStringLiteral("本向导用于定制光盘启动、主程序与版权声明等界面， 为光盘数据库发布提供个性化设置的接口。"),
             twipsRect(0, 700, 4815, 900));
    addLabel(page(0), QStringLiteral("点击 下一步 开始创建…"), twipsRect(0, 3200, 4815, 300));

    // 1: title and location
    addLabel(page(1), QStringLiteral("光盘名称（出现在启动界面上的标题）"), twipsRect(0, 300, 4815, 255), true);
    txtDiskTitle = addLineEdit(page(1), QStringLiteral("txtDiskTitle"), twipsRect(0, 600, 4815, 300));
    addLabel(page(1), QStringLiteral("发布位置："), twipsRect(0, 1200, 4815, 255), true);
    txtLocation = addLineEdit(page(1), QStringLiteral("txtLocation"), twipsRect(0, 1500, 3900, 300));
    Command6 = new QPushButton(QStringLiteral("浏览"), page(1));
    Command6->setObjectName(QStringLiteral("Command6"));
    Command6->setGeometry(twipsRect(3990, 1480, 825, 340));
    Command6->setAutoDefault(false);
    connect(Command6, &QPushButton::clicked, this, [this] { browseLocation(txtLocation); });

    // 2: the splash
    imgBackground = new QLabel(page(2));
    imgBackground->setObjectName(QStringLiteral("imgBackground"));
    imgBackground->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgBackground->hide();
    addLabel(page(2), QStringLiteral("启动界面 - 参数设置："), twipsRect(0, 0, 4815, 255), true);
    auto* preview = new QGroupBox(page(2));
    preview->setGeometry(twipsRect(0, 300, 4815, 1100));
    // Both labels get the same font and alignment so that the shadow has the title's shape.
    for (int i = 0; i < 2; ++i) {
        lblDiskTitle[i] = new QLabel(preview);
        lblDiskTitle[i]->setObjectName(QStringLiteral("lblDiskTitle%1").arg(i));
        lblDiskTitle[i]->setTextFormat(Qt::PlainText);
        lblDiskTitle[i]->setAlignment(Qt::AlignCenter);
        lblDiskTitle[i]->setFont(mapFont(QStringLiteral("黑体"), 20.25, true));
        // A transparent background lets the shadow show through the title label where the two
        // overlap.
        lblDiskTitle[i]->setAttribute(Qt::WA_TranslucentBackground);
    }
    // The shadow lies 15 twips right of and 30 below the title, under it.
    lblDiskTitle[1]->setGeometry(twipsRect(60, 250, 4680, 600));
    lblDiskTitle[0]->setGeometry(twipsRect(75, 280, 4680, 600));
    // Keeps the title painted over its shadow where the two labels overlap.
    lblDiskTitle[1]->raise();
    setTextColour(lblDiskTitle[0], kShadowColour);
    // The title's first colour is the same number the colour field is given at the end of this
    // page, before any edit.
    setTextColour(lblDiskTitle[1], colorFromNumber(0x8000000Eu));

    addLabel(page(2), QStringLiteral("标题颜色："), twipsRect(0, 1500, 900, 300));
    txtFontColor = addLineEdit(page(2), QStringLiteral("txtFontColor"), twipsRect(900, 1500, 1500, 300));
    // The swatch has no click signal of its own, so the event filter turns a left-button release
    // on it into swatchClick. Its white background is only a start: swatchClick replaces it with
    // the chosen colour, but typing in the colour field does not.
    lblFontColor = new QLabel(page(2));
    lblFontColor->setObjectName(QStringLiteral("lblFontColor"));
    lblFontColor->setGeometry(twipsRect(2460, 1500, 300, 300));
    lblFontColor->setFrameShape(QFrame::Box);
    lblFontColor->setAutoFillBackground(true);
    lblFontColor->setStyleSheet(QStringLiteral("QLabel { background: white; }"));
    lblFontColor->setCursor(Qt::PointingHandCursor);
    lblFontColor->installEventFilter(this);
    addLabel(page(2), QStringLiteral("标题字体："), twipsRect(0, 1900, 900, 300));
    txtFontName = addLineEdit(page(2), QStringLiteral("txtFontName"), twipsRect(900, 1900, 1500, 300));
    imgFont = new QLabel(QStringLiteral("A"), page(2));
    imgFont->setObjectName(QStringLiteral("imgFont"));
    imgFont->setGeometry(twipsRect(2460, 1900, 300, 300));
    imgFont->setAlignment(Qt::AlignCenter);
    imgFont->setFrameShape(QFrame::Panel);
    imgFont->setFrameShadow(QFrame::Raised);
    imgFont->setCursor(Qt::PointingHandCursor);
    {
        QFont f = imgFont->font();
        f.setBold(true);
        f.setFamily(QStringLiteral("Serif"));
        imgFont->setFont(f);
    }
    // Same route as the swatch: a left-button release on the icon becomes fontIconClick.
    imgFont->installEventFilter(this);
    addLabel(page(2), QStringLiteral("标题字号："), twipsRect(0, 2300, 900, 300));
    txtFontSize = addLineEdit(page(2), QStringLiteral("txtFontSize"), twipsRect(900, 2300, 1500, 300));
    chkBgImage = new QCheckBox(QStringLiteral("背景图片"), page(2));
    chkBgImage->setObjectName(QStringLiteral("chkBgImage"));
    chkBgImage->setGeometry(twipsRect(0, 2750, 1500, 300));
    txtBgImage = addLineEdit(page(2), QStringLiteral("txtBgImage"), twipsRect(0, 3150, 3900, 300));
    cmdBrowseImg = new QPushButton(QStringLiteral("浏览"), page(2));
    cmdBrowseImg->setObjectName(QStringLiteral("cmdBrowseImg"));
    cmdBrowseImg->setGeometry(twipsRect(3990, 3130, 825, 340));
    cmdBrowseImg->setAutoDefault(false);

    // Both labels carry the same text, so the shadow always follows the title.
    connect(txtDiskTitle, &QLineEdit::textChanged, this, [this](const QString& text) {
        lblDiskTitle[0]->setText(text);
        lblDiskTitle[1]->setText(text);
    });
    connect(txtFontColor, &QLineEdit::textChanged, this, &frmPubDisk::colourChanged);
    connect(txtFontName, &QLineEdit::textChanged, this, &frmPubDisk::fontNameChanged);
    connect(txtFontSize, &QLineEdit::textChanged, this, &frmPubDisk::fontSizeChanged);
    connect(txtBgImage, &QLineEdit::textChanged, this, &frmPubDisk::showBackground);
    // Uses clicked rather than toggled, so a setChecked from code does not refresh the background;
    // only a user click or a new path does.
    connect(chkBgImage, &QCheckBox::clicked, this, &frmPubDisk::showBackground);
    connect(cmdBrowseImg, &QPushButton::clicked, this, [this] {
        // A cancelled dialog returns an empty name, which clears the path; showBackground then
        // hides the picture.
        const QString file = pickImage(this, QStringLiteral("Choose the background image..."),
                                       QStringLiteral("JPEG 图片 (*.jpg);;GIF 图片 (*.gif);;位图 (*.bmp);;") + AllFilesFilter());
        txtBgImage->setText(file);
    });
    // Set after the connects above, so each start value passes through its handler and styles the
    // preview.
    txtFontColor->setText(QStringLiteral("&H8000000E"));
    txtFontName->setText(QStringLiteral("黑体"));
    txtFontSize->setText(QStringLiteral("20"));

    // 3: the viewer's window style
    auto* styleFrame = new QGroupBox(QStringLiteral("主窗体风格"), page(3));
    styleFrame->setGeometry(twipsRect(0, 300, 4815, 1500));
    optMainStyle[0] = new QRadioButton(QStringLiteral("绿色常规窗体"), styleFrame);
    optMainStyle[0]->setGeometry(twipsRect(300, 400, 4000, 300));
    optMainStyle[1] = new QRadioButton(QStringLiteral("Vista 黑色窗体"), styleFrame);
    optMainStyle[1]->setGeometry(twipsRect(300, 900, 4000, 300));
    optMainStyle[0]->setObjectName(QStringLiteral("optMainStyle0"));
    optMainStyle[1]->setObjectName(QStringLiteral("optMainStyle1"));
    optMainStyle[0]->setChecked(true);

    // 4: the About box
    addLabel(page(4), QStringLiteral("数据库相关信息（出现在 关于 窗体）"), twipsRect(0, 0, 4815, 255), true);
    // No extra rows go before the frame's About fields here, unlike the web wizard's name row.
    addAboutFields(page(4), {}, 330, 360);
    txtAboutCreator->setText(QStringLiteral("VNK"));

    // 5: finish
    addFinishTexts(page(5), QStringLiteral("发布向导已根据提供的信息完成光盘数据库配置。"));
}

// Handles only left-button releases on the swatch and on the font icon, and swallows them; every
// other event and widget goes on to the frame's filter.
bool frmPubDisk::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == lblFontColor) {
            swatchClick();
            return true;
        }
        if (watched == imgFont) {
            fontIconClick();
            return true;
        }
    }
    return frmPubWizard::eventFilter(watched, event);
}

// A text that does not parse leaves the title's colour as it was, so a half-typed number does not
// recolour the preview.
void frmPubDisk::colourChanged()
{
    quint32 number = 0;
    if (parseColourNumber(txtFontColor->text(), &number))
        setTextColour(lblDiskTitle[1], colorFromNumber(number)); // the shadow keeps its grey
}

// A blank name is replaced by 黑体. That setText raises textChanged again, and this handler then
// applies 黑体, so the return only skips the blank text. Any other name is mapped by mapFontFamily
// and applied to the title and its shadow alike.
void frmPubDisk::fontNameChanged()
{
    if (TrimBlanks(txtFontName->text()).isEmpty()) {
        txtFontName->setText(QStringLiteral("黑体"));
        return;
    }
    for (QLabel* label : lblDiskTitle) {
        QFont f = label->font();
        f.setFamily(mapFontFamily(txtFontName->text()));
        label->setFont(f);
    }
}

void frmPubDisk::fontSizeChanged()
{
    // Accepts any size above 0 up to 400 points, fractions included: "20" gives 20 pt and "12.5"
    // gives 12.5 pt, while "0", "500" or "abc" are ignored.
    bool ok = false;
    const double size = txtFontSize->text().trimmed().toDouble(&ok);
    if (!ok || size <= 0 || size > 400)
        return; // not a size a label can take: the preview stays as it was
    for (QLabel* label : lblDiskTitle) {
        QFont f = label->font();
        f.setPointSizeF(size);
        label->setFont(f);
    }
}

// Opens the dialog on the field's current colour. If the field does not parse, parseColourNumber
// leaves the default number in place and the dialog opens on that.
void frmPubDisk::swatchClick()
{
    quint32 number = 0x8000000Eu;
    parseColourNumber(txtFontColor->text(), &number);
    const QColor chosen = pickColor(this, colorFromNumber(number));
    if (!chosen.isValid())
        return;
    // Pads the hex number to at least six digits and keeps the last six. A colour number of 0xFF
    // becomes "000000FF", then "0000FF", and the field gets "&H0000FF"; setting the field runs
    // colourChanged, which recolours the title.
    const QString hex = QStringLiteral("000000") + QString::number(numberFromColor(chosen), 16).toUpper();
    lblFontColor->setStyleSheet(QStringLiteral("QLabel { background: %1; }").arg(chosen.name()));
    txtFontColor->setText(QStringLiteral("&H") + hex.right(6));
}

void frmPubDisk::fontIconClick()
{
    // Starts from the title's current font with the family as typed, so the dialog opens on the
    // size and weight the preview shows.
    QFont font = lblDiskTitle[1]->font();
    font.setFamily(txtFontName->text());
    if (!pickFont(this, font))
        return;
    // Writing both fields runs fontNameChanged and fontSizeChanged, which apply the choice to the
    // preview.
    txtFontName->setText(font.family());
    txtFontSize->setText(QString::number(font.pointSizeF()));
}

void frmPubDisk::showBackground()
{
    // An unticked box and a path that QPixmap cannot load both give a null picture, so the
    // background is hidden.
    const QPixmap picture = chkBgImage->isChecked() ? QPixmap(txtBgImage->text()) : QPixmap();
    if (picture.isNull()) {
        imgBackground->hide();
        return;
    }
    imgBackground->setPixmap(picture);
    // Placed at the page's top-left corner at the image's own size, with no scaling.
    imgBackground->setGeometry(QRect(QPoint(0, 0), picture.size()));
    imgBackground->lower();
    imgBackground->show();
}

// Only step 1, the title and location page, is checked. Without a title only the typed folder is
// judged, and a blank folder passes. With a title, the refusal is whatever error text
// MakePublicationFolder leaves for the place, the title and ".DSK"; an empty text lets the step
// pass.
QString frmPubDisk::stepRefusal(int step) const
{
    if (step != 1)
        return {};
    // The title is asked for by the job button; here only the place counts.
    if (TrimBlanks(txtDiskTitle->text()).isEmpty())
        return TypedFolder(txtLocation->text()).isEmpty() ? QString() : TargetFolderRefusal(txtLocation->text());
    QString error;
    MakePublicationFolder(txtLocation->text(), txtDiskTitle->text(), QStringLiteral(".DSK"), &error);
    return error;
}

// A second click while a job runs does nothing. The databases are closed before the title check,
// so even a refused click leaves them closed.
void frmPubDisk::cmdFinish_Click()
{
    if (isPublishing())
        return;
    closeDatabases();
    // The picture path counts only when the box is ticked; otherwise the job gets an empty path.
    const QString picture = chkBgImage->isChecked() ? txtBgImage->text() : QString();
    if (TrimBlanks(txtDiskTitle->text()).isEmpty()) {
        showRefused();
        MsgBox(QStringLiteral("请输入光盘名称（Disk Title）！"), vbOKOnly, {}, this);
        return;
    }
    // The room asked for: the records' listing is reckoned from the database
    // while the files are counted, each look on a core of its own.
    std::future<qint64> listingBytes =
        std::async(std::launch::async, DiskListingBytes, ProjectDatabaseFile(SysSettings.LastProject));
    // Computed on this thread while DiskListingBytes runs on its own; get() below waits for that
    // result and adds it to this one.
    const qint64 fileBytes = PublicationBytes(SysSettings.LastProject, chkIncludeFiles->isChecked())
                             + FolderBytes(PublishDiskFolder()); // the viewer and its help go too
    // An empty result ends the click without starting anything.
    const QString target = preparePublicationFolder(DiskJobMissingFiles(SysSettings.LastProject), txtLocation->text(),
                                                    txtDiskTitle->text(), QStringLiteral(".DSK"), fileBytes + listingBytes.get());
    if (target.isEmpty())
        return;
    DiskJob job;
    job.targetFolder = target;
    job.writeFolder = stagingFolder();
    job.project = SysSettings.LastProject;
    job.includeFiles = chkIncludeFiles->isChecked();
    // The splash values go in as typed text, not parsed; the colour, for example, stays in its
    // "&H" form.
    DiskSettings& s = job.settings;
    s.DatabaseName = txtDiskTitle->text();
    s.splashFontColor = txtFontColor->text();
    s.splashFontName = txtFontName->text();
    s.splashFontSize = txtFontSize->text();
    s.splashBgImage = picture;
    s.aboutCreator = txtAboutCreator->text();
    s.aboutUnit = txtAboutUnit->text();
    s.aboutTel = txtAboutTel->text();
    s.aboutEmail = txtAboutEmail->text();
    s.aboutHomepage = txtAboutHomepage->text();
    s.aboutCopyright = txtAboutCopyright->text();
    s.aboutMemo = txtAboutMemo->toPlainText();
    runJob(target, DiskPublishSteps(job));
}

} // namespace vnk
