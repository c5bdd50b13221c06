// The GUI test harness's modal dialog handler: it hands dialogs over, and a dialog left open, or
// one that opens inside the handler, fails the test by its name within the timeout instead of
// hanging it.

#include "QtTestUtils.hpp"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QStringList>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

using namespace Zarovia::Testing;

namespace {

constexpr int s_shortTimeoutMs = 300;

// A dialog whose accept asks first in a message box of its own, as a file dialog does for a folder
// it does not find.
class AskingDialog : public QDialog {
public:
    AskingDialog() { setObjectName("AskingDialog"); }

    void accept() override
    {
        QMessageBox box(QMessageBox::Warning, "Asking", "Really?", QMessageBox::Ok, this);
        box.exec();
    }
};

// What a handler with the short timeout met over one exec of the dialog: the exec's result, the
// dialogs it found left open and the failures they made. The failures are kept from the test's
// own result; the test's checks come after the run.
struct HandlerRun {
    int         result = -1;
    int         runs   = 0;
    QStringList leftOpen;
    QStringList failures;
    qint64      elapsedMs = 0;
};

HandlerRun runHandler(QDialog& dialog, const std::function<void(QDialog*)>& handle)
{
    HandlerRun                     run;
    ::testing::TestPartResultArray results;
    QElapsedTimer                  time;
    time.start();
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        const ModalDialogHandler handler(handle, ModalDialogHandler::Take::Next, s_shortTimeoutMs);
        run.result   = dialog.exec();
        run.runs     = handler.runs();
        run.leftOpen = handler.leftOpen();
    }
    run.elapsedMs = time.elapsed();
    for (int i = 0; i < results.size(); ++i)
        run.failures.append(QString::fromStdString(results.GetTestPartResult(i).message()));
    return run;
}

}

TEST(ModalDialogHandler, HandsTheNextDialogOrEachOne)
{
    int                seen = 0;
    ModalDialogHandler next([&](QDialog* dialog) {
        ++seen;
        dialog->accept();
    });
    QDialog            first;
    EXPECT_EQ(first.exec(), QDialog::Accepted);
    EXPECT_EQ(next.runs(), 1);

    ModalDialogHandler every([](QDialog* dialog) { dialog->reject(); }, ModalDialogHandler::Take::Every);
    for (int round = 0; round < 3; ++round) {
        QDialog dialog;
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    }
    EXPECT_EQ(every.runs(), 3);
    EXPECT_EQ(next.runs(), 1);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(next.leftOpen(), QStringList());
    EXPECT_EQ(every.leftOpen(), QStringList());
}

// A handler that closes its dialog leaves nothing behind.
TEST(ModalDialogHandler, ADialogClosedByTheHandlerIsNoFailure)
{
    QDialog          dialog;
    const HandlerRun run = runHandler(dialog, [](QDialog* shown) { shown->accept(); });
    EXPECT_EQ(run.result, QDialog::Accepted);
    EXPECT_EQ(run.runs, 1);
    EXPECT_EQ(run.leftOpen, QStringList());
    EXPECT_EQ(run.failures, QStringList());
}

// A message box that opens inside the handler, from the dialog's accept, is closed with a failure
// that names it, and so is the dialog the handler could not close, in little more than the
// timeout.
TEST(ModalDialogHandler, ADialogOpenedInsideTheHandlerFailsByItsName)
{
    AskingDialog     dialog;
    const HandlerRun run = runHandler(dialog, [](QDialog* shown) { shown->accept(); });
    EXPECT_EQ(run.result, QDialog::Rejected);
    EXPECT_EQ(run.runs, 1);
    EXPECT_EQ(run.leftOpen, QStringList({"QMessageBox \"Asking\": Really?", "QDialog AskingDialog \"\""}));
    EXPECT_LT(run.elapsedMs, 10 * s_shortTimeoutMs);
    ASSERT_EQ(run.failures.size(), 2) << run.failures.join('\n').toStdString();
    EXPECT_TRUE(
        run.failures[0].contains("stayed open for 0.3 s, opened inside the dialog handler: QMessageBox \"Asking\": Really?"))
        << run.failures[0].toStdString();
    EXPECT_TRUE(run.failures[1].contains("opened after one left open: QDialog AskingDialog")) << run.failures[1].toStdString();
}

// The folder dialog's accept of a folder that is not there is such a case.
TEST(ModalDialogHandler, AFolderDialogThatAsksInsideTheHandlerFails)
{
    QFileDialog dialog(nullptr, "Folder");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(QDir::rootPath());
    const HandlerRun run = runHandler(dialog, [](QDialog* shown) {
        if (auto* name = shown->findChild<QLineEdit*>("fileNameEdit"))
            name->setText("no folder here");
        shown->accept();
    });
    EXPECT_EQ(run.result, QDialog::Rejected);
    ASSERT_EQ(run.leftOpen.size(), 2) << run.leftOpen.join('\n').toStdString();
    EXPECT_TRUE(run.leftOpen[0].startsWith("QMessageBox \"Folder\"")) << run.leftOpen[0].toStdString();
    EXPECT_TRUE(run.leftOpen[0].contains("no folder here")) << run.leftOpen[0].toStdString();
    EXPECT_TRUE(run.leftOpen[1].startsWith("QFileDialog")) << run.leftOpen[1].toStdString();
    EXPECT_EQ(run.failures.size(), 2) << run.failures.join('\n').toStdString();
}

// A handler that leaves its dialog open fails as well, naming the dialog.
TEST(ModalDialogHandler, ADialogTheHandlerLeavesOpenFailsByItsName)
{
    QDialog dialog;
    dialog.setObjectName("LeftOpen");
    dialog.setWindowTitle("Still here");
    const HandlerRun run = runHandler(dialog, [](QDialog*) {});
    EXPECT_EQ(run.result, QDialog::Rejected);
    EXPECT_EQ(run.leftOpen, QStringList({"QDialog LeftOpen \"Still here\""}));
    ASSERT_EQ(run.failures.size(), 1) << run.failures.join('\n').toStdString();
    EXPECT_TRUE(run.failures[0].contains("after the dialog handler: QDialog LeftOpen \"Still here\""))
        << run.failures[0].toStdString();
}
