#include "app/frm_jov_about.h"

#include "dbui/control_builder.h"
#include "shell/control_layout.h"
#include "shell/desktop.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QStringList>
#include <QVBoxLayout>

namespace {
// The one control fills the window: the content's layout holds it there, so it has no place of its
// own.
const jov::ControlTable controls = {
    {"M_other", jov::ControlKind::Memo, {}},
};
const QSize designClient(530, 577);
const QSize shownClient(510, 600);
} // namespace

Tjov_about::Tjov_about() : jov::TaskWindow(QStringLiteral("jov_about"), nullptr) {
    setWindowTitle(QStringLiteral("About JOV index"));
    // A fixed size: window managers that keep a maximise button for any resizable window (openbox
    // does, whatever the title-bar flags ask) leave it off a window the user cannot resize.
    setFixedSize(designClient);
    setCloseBoxHides(true);

    jov::buildControls(*content(), controls);
    M_other = jov::control<QPlainTextEdit>(*content(), "M_other");
    M_other->setTabChangesFocus(false);
    M_other->setPlainText(aboutText());
    // The text fills the window at every size, and scrolls itself where it is longer.
    auto* layout = new QVBoxLayout(content());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(M_other);
    // The text is the program's own; whatever is typed into it is not kept.
    M_other->viewport()->installEventFilter(this);
    connect(M_other, &QPlainTextEdit::textChanged, this, jov::guarded([this] { M_otherChange(); }));
}

Tjov_about::~Tjov_about() = default;

QString Tjov_about::aboutText() {
    const QStringList lines = {
        QStringLiteral("  "),
        QStringLiteral("   It is an alternative to other readers of the CSV file,"),
        QStringLiteral("   as is any spreadsheet reader or coma separated file "),
        QStringLiteral("   reader, adding some power and refinement in forming "),
        QStringLiteral("   the conditions for the queries. "),
        QStringLiteral("   "),
        QString(),
        QString(),
        QStringLiteral("  "),
        QStringLiteral("  Made with Qt, the cross-platform application toolkit:"),
        QStringLiteral("        https://www.qt.io"),
        QStringLiteral("  and SQLite, the self-contained SQL database engine:"),
        QStringLiteral("        https://www.sqlite.org"),
        QStringLiteral(" "),
        QStringLiteral("  To make this utility I was inspired by the information I found in "),
        QStringLiteral("  the following sites:"),
        QStringLiteral("        https://jovabench-index.example.org"),
        QStringLiteral("        https://www.example.org/jovabench/issues"),
        QStringLiteral("        https://workshop-readers.example.org/jovabench-articles"),
        QStringLiteral("        https://archive.example.org/magazines/jovabench"),
        QString(),
        QStringLiteral("  I use related information from various sources, structered  as "),
        QStringLiteral("  a  relational database managed by a relational database  "),
        QStringLiteral("  system."),
        QStringLiteral(" "),
        QStringLiteral("  Version:   0.9.05"),
        QStringLiteral("  Date: 2012.04.09    12:00"),
        QStringLiteral("  Author: Tomas Varela Nunes"),
        QStringLiteral("  E-mail: tomas.varela.nunes@example.org"),
        QString(),
        QStringLiteral("  Contributed with ideas, sugestions and testing:"),
        QStringLiteral("  Miriam Okafor"),
        QStringLiteral("  Piet Jans: tested on another operating system, in a compatibility layer"),
    };
    return lines.join(QLatin1Char('\n'));
}

void Tjov_about::FormCreate() {
    offerSystemMenuAndMinimizeOnly();
}

void Tjov_about::FormShow() {
    const QRect bounds = jov::mainWindowBounds();
    // Placed from the size the window has now: 530 x 577 at the first showing, 510 x 600 after;
    // kept on the screen at the size it then takes.
    const jov::Scale scale = jov::Scale::of(*this);
    const int left = jov::half(bounds.width()) - jov::half(width()) + scale(50);
    const int top = jov::half(bounds.height()) - jov::half(height()) + scale(250);
    applyLayout();
    placeAt(left, top);
    LoadDefaultValues();
}

void Tjov_about::applyLayout() {
    // The text scrolls itself: the window takes no more than the screen holds, and the text no more
    // than the window.
    setClientSize(fittedClientSize(jov::Scale::of(*this)(shownClient)), true);
    if (isVisible())
        placeAt(geometry().x(), geometry().y());
}

void Tjov_about::M_otherClick() {
    if (auto* main = qobject_cast<jov::TaskWindow*>(jov::mainWindow()))
        main->showWindow();
    else if (QWidget* w = jov::mainWindow()) {
        w->show();
        w->raise();
    }
    hide();
}

void Tjov_about::M_otherChange() {}

bool Tjov_about::eventFilter(QObject* watched, QEvent* event) {
    if (watched == M_other->viewport() && event->type() == QEvent::MouseButtonRelease)
        jov::guarded([this] { M_otherClick(); })();
    return jov::TaskWindow::eventFilter(watched, event);
}
