// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of the window's turns and its close, without a window: for each state, what each
// event answers and which state follows; then the order of the drops that wait.
#include <QTest>

#include "window/HandlerTurns.h"

using State = HandlerTurns::State;
Q_DECLARE_METATYPE(State)

namespace {

// The events the window reports, by the name the table gives them; returns the answer.
QString Happen(HandlerTurns& turns, const QString& event) {
    if (event == QStringLiteral("a handler begins"))
        return turns.Begin() ? QStringLiteral("run it") : QStringLiteral("refuse it");
    if (event == QStringLiteral("the handler ends")) {
        switch (turns.End()) {
            case HandlerTurns::Next::Nothing:
                return QStringLiteral("nothing");
            case HandlerTurns::Next::TakeWaitingDrop:
                return QStringLiteral("take the waiting drop");
            case HandlerTurns::Next::Close:
                return QStringLiteral("close");
        }
    }
    if (event == QStringLiteral("a file would start"))
        return turns.StartFile() ? QStringLiteral("start it") : QStringLiteral("skip it");
    if (event == QStringLiteral("the file ends")) {
        turns.FileEnded();
        return QStringLiteral("nothing");
    }
    if (event == QStringLiteral("failures would be reported"))
        return turns.MayReport() ? QStringLiteral("report them") : QStringLiteral("keep quiet");
    if (event == QStringLiteral("a close is asked for")) {
        switch (turns.RequestClose()) {
            case HandlerTurns::CloseStep::CloseNow:
                return QStringLiteral("close now");
            case HandlerTurns::CloseStep::WaitForTheHandler:
                return QStringLiteral("wait for the handler");
            case HandlerTurns::CloseStep::CancelTheFile:
                return QStringLiteral("cancel the file");
        }
    }
    if (event == QStringLiteral("a drop comes")) {
        turns.Queue(std::vector<QByteArray>{"/dropped"});
        return turns.TakeWaitingDrop() ? QStringLiteral("take it now") : QStringLiteral("hold it");
    }
    qFatal("no such event: %s", qPrintable(event));
}

// Turns brought into `state` the way the window brings them there.
HandlerTurns In(State state, bool digesting) {
    HandlerTurns turns;
    if (state == State::Closed) {
        turns.RequestClose();
        return turns;
    }
    if (state == State::Idle) return turns;
    turns.Begin();
    if (digesting) turns.StartFile();
    if (state == State::Closing) turns.RequestClose();
    return turns;
}

}  // namespace

class HandlerTurnsTest : public QObject {
    Q_OBJECT
  private slots:
    void eachStateAnswersEachEvent_data() {
        QTest::addColumn<State>("from");
        QTest::addColumn<bool>("digesting");  // a file is being digested
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<State>("to");
        const auto row = [](const char* name, State from, bool digesting, const char* event,
                            const char* answer, State to) {
            QTest::newRow(name) << from << digesting << QString::fromLatin1(event)
                                << QString::fromLatin1(answer) << to;
        };
        const State idle = State::Idle, running = State::Running, digesting = State::Digesting,
                    closing = State::Closing, closed = State::Closed;
        // Idle: everything may happen.
        row("idle: a handler runs", idle, false, "a handler begins", "run it", running);
        row("idle: a drop is taken at once", idle, false, "a drop comes", "take it now", idle);
        row("idle: a close closes at once", idle, false, "a close is asked for", "close now",
            closed);
        // A handler runs: one at a time; its files start, its failures are reported.
        row("running: another handler is refused", running, false, "a handler begins", "refuse it",
            running);
        row("running: a drop waits", running, false, "a drop comes", "hold it", running);
        row("running: its end takes nothing up", running, false, "the handler ends", "nothing",
            idle);
        row("running: a file starts", running, false, "a file would start", "start it", digesting);
        row("running: failures are reported", running, false, "failures would be reported",
            "report them", running);
        row("running: a close waits for the handler", running, false, "a close is asked for",
            "wait for the handler", closing);
        // A file is digested.
        row("digesting: another handler is refused", digesting, true, "a handler begins",
            "refuse it", digesting);
        row("digesting: a drop waits", digesting, true, "a drop comes", "hold it", digesting);
        row("digesting: the file's end goes back to its handler", digesting, true, "the file ends",
            "nothing", running);
        row("digesting: a close cancels the file", digesting, true, "a close is asked for",
            "cancel the file", closing);
        // Closing: the handler ends as quickly as it can, and then the window closes.
        row("closing: no other handler", closing, false, "a handler begins", "refuse it", closing);
        row("closing: no further file", closing, false, "a file would start", "skip it", closing);
        row("closing: no box of failures", closing, false, "failures would be reported",
            "keep quiet", closing);
        row("closing: a drop is not taken up", closing, false, "a drop comes", "hold it", closing);
        row("closing: a second close changes nothing", closing, false, "a close is asked for",
            "wait for the handler", closing);
        row("closing: the handler's end closes", closing, false, "the handler ends", "close",
            closed);
        row("closing: the cancelled file's end keeps closing", closing, true, "the file ends",
            "nothing", closing);
        row("closing during a file: a second close waits", closing, true, "a close is asked for",
            "wait for the handler", closing);
        // Closed: nothing more runs.
        row("closed: no handler", closed, false, "a handler begins", "refuse it", closed);
        row("closed: no drop", closed, false, "a drop comes", "hold it", closed);
        row("closed: a close closes", closed, false, "a close is asked for", "close now", closed);
    }
    void eachStateAnswersEachEvent() {
        QFETCH(State, from);
        QFETCH(bool, digesting);
        QFETCH(QString, event);
        QFETCH(QString, answer);
        QFETCH(State, to);
        HandlerTurns turns = In(from, digesting);
        QCOMPARE(turns.state(), from);
        QCOMPARE(Happen(turns, event), answer);
        QCOMPARE(turns.state(), to);
        QCOMPARE(turns.Busy(), to != State::Idle && to != State::Closed);
    }

    // Drops that came while a handler ran are taken up one at a time, in order, each once the
    // handler before it has ended; a close drops those that still wait.
    void waitingDropsAreTakenInOrderUntilAClose() {
        HandlerTurns turns;
        QVERIFY(turns.Begin());
        turns.Queue(std::vector<QByteArray>{"/first"});
        turns.Queue(std::vector<QByteArray>{"/second"});
        turns.Queue(std::vector<QByteArray>{"/third"});
        QVERIFY(!turns.TakeWaitingDrop());  // not inside the handler
        QCOMPARE(turns.End(), HandlerTurns::Next::TakeWaitingDrop);
        const std::optional<DroppedFiles> first = turns.TakeWaitingDrop();
        QVERIFY(first);
        QCOMPARE(first->paths, std::vector<QByteArray>{"/first"});
        QVERIFY(turns.Begin());  // the drop's handler
        QCOMPARE(turns.End(), HandlerTurns::Next::TakeWaitingDrop);
        QCOMPARE(turns.TakeWaitingDrop()->paths, std::vector<QByteArray>{"/second"});
        QVERIFY(turns.Begin());
        QCOMPARE(turns.RequestClose(), HandlerTurns::CloseStep::WaitForTheHandler);
        QCOMPARE(turns.End(), HandlerTurns::Next::Close);
        QVERIFY(!turns.TakeWaitingDrop());  // the third is gone with the close
    }
};

QTEST_APPLESS_MAIN(HandlerTurnsTest)
#include "HandlerTurnsTest.moc"
