#include "LauncherWindow.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtGui/QIcon>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>

#include <iostream>

namespace Zarovia {

const QString LauncherWindow::s_emulator  = QStringLiteral("SkirmishBench");
const QString LauncherWindow::s_converter = QStringLiteral("ClassicImporter");
const QString LauncherWindow::s_generator = QStringLiteral("ScenarioStudio");

namespace {

QString translated(const char* text)
{
    return QCoreApplication::translate("LauncherWindow", text);
}

QPushButton* makeButton(QWidget* parent, const char* name, int pointSize)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    QFont font = button->font();
    font.setPointSize(pointSize);
    button->setFont(font);
    return button;
}

QCheckBox* makeDefaultBox(QWidget* parent, const char* name)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(false);
    return box;
}

QVBoxLayout* makeColumn(const char* name)
{
    auto* layout = new QVBoxLayout();
    layout->setObjectName(QString::fromLatin1(name));
    return layout;
}

}

struct LauncherWindow::Form {
    QVBoxLayout* mainLayout          = nullptr;
    QVBoxLayout* verticalLayout_2    = nullptr;
    QVBoxLayout* verticalLayout      = nullptr;
    QPushButton* pushButtonEmulator  = nullptr;
    QCheckBox*   checkBoxEmulator    = nullptr;
    QPushButton* pushButtonConverter = nullptr;
    QVBoxLayout* verticalLayout_3    = nullptr;
    QPushButton* pushButtonGenerator = nullptr;
    QCheckBox*   checkBoxMapGen      = nullptr;
    QPushButton* pushButtonClose     = nullptr;

    void setup(QFrame* window)
    {
        if (window->objectName().isEmpty())
            window->setObjectName(QStringLiteral("LauncherWindow"));
        window->resize(162, 264);

        mainLayout = new QVBoxLayout(window);
        mainLayout->setObjectName(QStringLiteral("mainLayout"));
        verticalLayout_2 = makeColumn("verticalLayout_2");
        verticalLayout_2->setSpacing(16);
        const QMargins margins = verticalLayout_2->contentsMargins();
        verticalLayout_2->setContentsMargins(margins.left(), 5, margins.right(), 5);

        verticalLayout = makeColumn("verticalLayout");
        verticalLayout->setContentsMargins(-1, -1, -1, 0);
        pushButtonEmulator = makeButton(window, "pushButtonEmulator", 12);
        checkBoxEmulator   = makeDefaultBox(window, "checkBoxEmulator");
        verticalLayout->addWidget(pushButtonEmulator);
        verticalLayout->addWidget(checkBoxEmulator);
        verticalLayout_2->addLayout(verticalLayout);

        pushButtonConverter = makeButton(window, "pushButtonConverter", 12);
        verticalLayout_2->addWidget(pushButtonConverter);

        verticalLayout_3 = makeColumn("verticalLayout_3");
        verticalLayout_3->setContentsMargins(-1, -1, -1, 0);
        pushButtonGenerator = makeButton(window, "pushButtonGenerator", 12);
        checkBoxMapGen      = makeDefaultBox(window, "checkBoxMapGen");
        verticalLayout_3->addWidget(pushButtonGenerator);
        verticalLayout_3->addWidget(checkBoxMapGen);
        verticalLayout_2->addLayout(verticalLayout_3);

        verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        pushButtonClose = makeButton(window, "pushButtonClose", 10);
        verticalLayout_2->addWidget(pushButtonClose);
        mainLayout->addLayout(verticalLayout_2);

        pushButtonEmulator->setText(translated("Battle emulator"));
        checkBoxEmulator->setText(translated("Set as default"));
        pushButtonConverter->setText(translated("Resource converter"));
        pushButtonGenerator->setText(translated("Map generator"));
        checkBoxMapGen->setText(translated("Set as default"));
        pushButtonClose->setText(translated("Exit"));
    }
};

LauncherWindow::LauncherWindow(const QString& programFolder)
    : QFrame(nullptr)
    , m_form(std::make_unique<Form>())
    , m_programFolder(programFolder)
{
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    m_form->setup(this);
    connect(m_form->pushButtonEmulator, &QPushButton::clicked, this, [this] { startProgram(s_emulator); });
    connect(m_form->pushButtonConverter, &QPushButton::clicked, this, [this] { startProgram(s_converter); });
    connect(m_form->pushButtonGenerator, &QPushButton::clicked, this, [this] { startProgram(s_generator); });
    connect(m_form->pushButtonClose, &QPushButton::clicked, this, &QWidget::close);
    setWindowIcon(QIcon(QStringLiteral(":/Application/Logo/64.png")));
}

LauncherWindow::~LauncherWindow() = default;

void LauncherWindow::startProgram(const QString& fileName)
{
    const QString   path = QDir(m_programFolder).absoluteFilePath(fileName);
    const QFileInfo info(path);
    QString         problem;
    if (!info.isFile())
        problem = translated("The program %1 is missing.").arg(QDir::toNativeSeparators(path));
    else if (!QProcess::startDetached(path, {}))
        problem = translated("The program %1 could not be started.").arg(QDir::toNativeSeparators(path));
    if (problem.isEmpty())
        return;
    std::cerr << problem.toStdString() << std::endl;
    QMessageBox::warning(this, translated("Launcher"), problem);
}

}
