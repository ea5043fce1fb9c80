// The statistics, trace and oscilloscope windows.
#include "app/KV612.h"
#include "app/WinId.h"
#include "app/WinTable.h"
#include "config/TTermFifoSet.h"
#include "link/TDevThread.h"
#include "monitor/WDevReport.h"
#include "monitor/WOscilloscope.h"
#include "monitor/WTrace.h"
#include "monitor/WTraceTerm.h"
#include "terminal/engine/TThreadNet.h"

// The data source of a window is settled when it is opened: controller windows take a FIFO from
// linkFifos(), the terminal scopes one from termFifoSet(), and the two terminal traces take the
// network engine itself. The wire functions then add the signals for requests, readiness and log
// messages.
void winsMonitor(WinTable& t)
{
    t.add({WinId::SideDev, WinId::DevRepGeneral, "WDevReportGeneral",
           [](KV612& mw, int) -> QWidget* {
               return new WDevReportGeneral(&mw, mw.linkFifos()->at(TDevFifos::General), mw.serviceLevel());
           },
           [](KV612& mw, QWidget* window, int) {
               auto* w = static_cast<WDevReportGeneral*>(window);
               // The window sends resets and requests to the link, and conn comes back to tell it
               // the connection state. The other three report windows follow the same pattern,
               // each with link slots of its own.
               QObject::connect(w, &WDevReportGeneral::rstReport, mw.link(), &TDevThread::rstReportGeneral);
               QObject::connect(w, &WDevReportGeneral::reqReport, mw.link(), &TDevThread::reqReportGeneral);
               QObject::connect(mw.link(), &TDevThread::conn, w, &WDevReportGeneral::setRdy);
           },
           winCloseLink});
    t.add({WinId::SideDev, WinId::DevRepPort, "WDevReportPort",
           [](KV612& mw, int index) -> QWidget* {
               // Masks the index instead of refusing it: 0 and 1 stay, 2 becomes 0 and 3 becomes
               // 1, so a window is built for any value. The FIFO and the window get the same
               // masked port.
               const quint8 port = quint8(index & 1);
               return new WDevReportPort(&mw, mw.linkFifos()->at(TDevFifos::port(port)), port, mw.serviceLevel());
           },
           [](KV612& mw, QWidget* window, int) {
               auto* w = static_cast<WDevReportPort*>(window);
               // The wiring does not use the index, since the window was given its port when it
               // was built.
               QObject::connect(w, &WDevReportPort::rstReport, mw.link(), &TDevThread::rstReportPort);
               QObject::connect(w, &WDevReportPort::reqReport, mw.link(), &TDevThread::reqReportPort);
               QObject::connect(mw.link(), &TDevThread::conn, w, &WDevReportPort::setRdy);
           },
           winCloseLink});
    t.add({WinId::SideDev, WinId::DevRepNet, "WDevReportNet",
           [](KV612& mw, int) -> QWidget* {
               // There is a single FIFO for this report, so the index is ignored.
               return new WDevReportNet(&mw, mw.linkFifos()->at(TDevFifos::Net), mw.serviceLevel());
           },
           [](KV612& mw, QWidget* window, int) {
               auto* w = static_cast<WDevReportNet*>(window);
               QObject::connect(w, &WDevReportNet::rstReport, mw.link(), &TDevThread::rstReportNet);
               QObject::connect(w, &WDevReportNet::reqReport, mw.link(), &TDevThread::reqReportNet);
               QObject::connect(mw.link(), &TDevThread::conn, w, &WDevReportNet::setRdy);
           },
           winCloseLink});
    t.add({WinId::SideDev, WinId::DevRepNetCh, "WDevReportNetCh",
           [](KV612& mw, int index) -> QWidget* {
               // Keeps the low three bits, so the channel is always 0 to 7: 8 becomes 0 and 13
               // becomes 5.
               const quint8 ch = quint8(index & 7);
               return new WDevReportNetCh(&mw, mw.linkFifos()->at(TDevFifos::netCh(ch)), ch, mw.serviceLevel());
           },
           [](KV612& mw, QWidget* window, int) {
               auto* w = static_cast<WDevReportNetCh*>(window);
               QObject::connect(w, &WDevReportNetCh::rstReport, mw.link(), &TDevThread::rstReportNetCh);
               QObject::connect(w, &WDevReportNetCh::reqReport, mw.link(), &TDevThread::reqReportNetCh);
               QObject::connect(mw.link(), &TDevThread::conn, w, &WDevReportNetCh::setRdy);
           },
           winCloseLink});
    // The oscilloscopes: the controller's monitor channels 0..3 (32-bit samples, ready
    // while the controller is connected), the terminal's microphone and the outputs of
    // its IP channels 0..7 (16-bit samples, always ready).
    t.add({WinId::SideDev, WinId::DevScope, "WOscilloscope",
           [](KV612& mw, int index) -> QWidget* {
               // Unlike in the report windows above, an index out of range is refused and not
               // wrapped: 4 builds nothing, where a mask would have shown channel 0.
               if (index < 0 || index > 3)
                   return nullptr;
               // connected() supplies the state at this moment, because the signal wired below
               // reaches the window only from its next emission on.
               return new WOscilloscope(&mw, mw.linkFifos()->at(TDevFifos::mon(index)), ScopeSweep::Int32,
                                        mw.connected());
           },
           [](KV612& mw, QWidget* window, int) {
               QObject::connect(mw.link(), &TDevThread::conn, static_cast<WOscilloscope*>(window),
                                &WOscilloscope::setRdy);
           },
           nullptr});
    t.add({WinId::SideTerm, WinId::TermScopeInp, "WOscilloscope",
           [](KV612& mw, int) -> QWidget* {
               // Readiness is the constant true, so there is no state to follow and no wire
               // function.
               return new WOscilloscope(&mw, mw.termFifoSet()->at(TTermFifoSet::MicMon), ScopeSweep::Int16, true);
           },
           nullptr, nullptr});
    t.add({WinId::SideTerm, WinId::TermScopeOut, "WOscilloscope",
           [](KV612& mw, int index) -> QWidget* {
               // Refused before outMon() turns the index into a FIFO number; 8 or -1 builds
               // nothing.
               if (index < 0 || index > 7)
                   return nullptr;
               return new WOscilloscope(&mw, mw.termFifoSet()->at(TTermFifoSet::outMon(index)), ScopeSweep::Int16,
                                        true);
           },
           nullptr, nullptr});
    t.add({WinId::SideDev, WinId::DevTrace, "WTrace",
           [](KV612& mw, int) -> QWidget* { return new WTrace(&mw, mw.linkFifos()->at(TDevFifos::Trace)); },
           [](KV612& mw, QWidget* window, int) {
               auto* w = static_cast<WTrace*>(window);
               QObject::connect(w, &WTrace::setChs, mw.link(), &TDevThread::traceChs);
               QObject::connect(mw.link(), &TDevThread::conn, w, &WTrace::setRdy);
               // Messages of the trace go to the main window's log, while its channel choice goes
               // to the link.
               QObject::connect(w, &WTrace::mes, &mw, &KV612::log);
           },
           [](KV612& mw, QWidget* window, int, bool) {
               // Undoes the two link connections made in wire; the one from mes to the log is
               // left, so a message sent while closing is still logged. A link connection added to
               // wire needs its counterpart here.
               auto* w = static_cast<WTrace*>(window);
               QObject::disconnect(w, &WTrace::setChs, mw.link(), &TDevThread::traceChs);
               QObject::disconnect(mw.link(), &TDevThread::conn, w, &WTrace::setRdy);
           }});
    t.add({WinId::SideTerm, WinId::TermTraceNet, "WTraceNet",
           [](KV612& mw, int) -> QWidget* { return new WTraceNet(&mw, mw.netEngine()); },
           [](KV612& mw, QWidget* window, int) {
               // The cast goes to the built class, but the signal is named through WTraceTerm, the
               // type both terminal traces share.
               QObject::connect(static_cast<WTraceNet*>(window), &WTraceTerm::mes, &mw, &KV612::log);
           },
           nullptr});
    // The radio trace works on netEngine() too, the same engine as the network trace above.
    t.add({WinId::SideTerm, WinId::TermTraceRad, "WTraceRad",
           [](KV612& mw, int) -> QWidget* { return new WTraceRad(&mw, mw.netEngine()); },
           [](KV612& mw, QWidget* window, int) {
               QObject::connect(static_cast<WTraceRad*>(window), &WTraceTerm::mes, &mw, &KV612::log);
           },
           nullptr});
}
