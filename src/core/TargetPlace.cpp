#include "core/TargetPlace.h"

#include "core/AppPaths.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QFileInfo>

namespace vnk {

namespace {

// The path with links and "." / ".." resolved as far as it exists: the
// place a write would really go.
QString realPath(const QString& path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : real;
}

QString joined(const QString& folder, const QString& name)
{
    QString base = folder;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base == QLatin1String("/") ? base + name : base + QLatin1Char('/') + name;
}

} // namespace

QString TypedFolder(const QString& typed)
{
    // A folder whose own name begins or ends with a blank is taken as typed.
    if (!typed.trimmed().isEmpty() && QFileInfo(typed).isDir())
        return typed;
    return typed.trimmed();
}

// Every refusal puts the path on a line of its own: a long path cannot
// wrap, and would otherwise break the words before it.
QString TargetFolderRefusal(const QString& typed)
{
    const QString folder = TypedFolder(typed);
    if (folder.isEmpty())
        return QStringLiteral("请选择目标位置！");
    if (!QDir::isAbsolutePath(folder))
        return QStringLiteral("目标位置无效：\n%1\n\n请输入以“/”开头的完整路径，或点击浏览选择一个文件夹。").arg(folder);
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("目标位置不存在：\n%1\n\n请重新选择。").arg(folder);
    if (!info.isDir())
        return QStringLiteral("目标位置不是文件夹：\n%1\n\n请重新选择。").arg(folder);
    // Inside PROJECTS/ a folder would be taken for a project (and opened and
    // edited as one); inside a project it would mix with its data.
    if (isInsideFolder(realPath(folder), realPath(ProjectsFolder())))
        return QStringLiteral("目标位置在项目数据文件夹之内：\n%1\n\n发布和导出的内容不能放在项目文件夹（%2）里，请选择其他位置。")
            .arg(folder, ProjectsFolder());
    return {};
}

TargetPlace CheckTargetPlace(const QString& typed, const QString& name, TargetKind kind)
{
    TargetPlace place;
    if (QString refusal = TargetFolderRefusal(typed); !refusal.isEmpty()) {
        place.refusal = refusal;
        return place;
    }
    const QString shown = joined(TypedFolder(typed), name);
    // Judged where a write would really go: the chosen folder may be a link.
    const QString target = joined(realPath(TypedFolder(typed)), name);
    const QFileInfo info(target);
    if (info.isSymLink())
        place.refusal = QStringLiteral("这个名称是一个链接，不能用作目标：\n%1\n\n请选择其他位置，或删除这个链接。").arg(shown);
    else if (kind == TargetKind::Folder && info.exists() && !info.isDir())
        place.refusal = QStringLiteral("已有同名文件，无法创建文件夹：\n%1\n\n请选择其他位置，或修改名称。").arg(shown);
    else if (kind == TargetKind::File && info.isDir())
        place.refusal = QStringLiteral("已有同名文件夹，无法保存文件：\n%1\n\n请选择其他位置。").arg(shown);
    else if (kind == TargetKind::File && info.exists() && !info.isFile())
        place.refusal = QStringLiteral("已有同名的特殊文件，无法保存文件：\n%1\n\n请选择其他位置。").arg(shown);
    if (place.ok())
        place.path = QDir::cleanPath(shown);
    return place;
}

} // namespace vnk
