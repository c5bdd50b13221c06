#pragma once

// Item model checks for the GUI test harness; link Qt5::Test.

#include "QtTestUtils.hpp"

#include <QtCore/QAbstractItemModel>
#include <QtTest/QAbstractItemModelTester>

#include <memory>

namespace Zarovia::Testing {

// Qt's model tester attached to a model for the checker's life: it checks the model now and on
// every later change, and collects what it finds instead of failing at once.
class ModelChecker {
public:
    explicit ModelChecker(QAbstractItemModel* model)
        : m_tester(std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Warning))
    { }

    // The tester's findings so far.
    QStringList failures() const { return m_capture.messages("qt.modeltest"); }

private:
    QtMessageCapture                          m_capture; // before the tester, which reports at once
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

}
