// Reading the route on a thread of its own and drawing it through the page's route functions.
#include "app/RouteOnMap.h"

#include "base/AppSettings.h"
#include "base/QUiLanguage.h"

#include <QLocale>
#include <QMetaObject>

#include <memory>

namespace {

constexpr double kMilesPerKm = 1.0 / 1.609344;

// The texts are gathered anew at each draw, so a changed language or speed unit reaches the page
// with the next drawing.
RouteTexts routeTexts()
{
    RouteTexts texts;
    QUiLanguage* language = QUiLanguage::instance();
    texts.decimalPoint = QLocale().decimalPoint();
    texts.legendTitle = language->text("LEGEND_SPEED", QStringLiteral("Speed"), "FORM_MAP");
    if (appSettings().SpeedMph) {
        texts.unit = language->text("UNIT_MPH", QStringLiteral("mph"), "FORM_MAP");
        texts.unitPerKmh = kMilesPerKm;
    } else {
        texts.unit = language->text("UNIT_KMH", QStringLiteral("km/h"), "FORM_MAP");
    }
    return texts;
}

}  // namespace

RouteOnMap::RouteOnMap(ScriptRunner run, QObject* parent) : QObject(parent), run_(std::move(run))
{ }

RouteOnMap::~RouteOnMap()
{
    stopReading();
}

// The flag goes down again only after the join: lowered earlier, the reader could miss it; left
// up, the next reading would give up at once.
void RouteOnMap::stopReading()
{
    if (!reader_.joinable())
        return;
    stopReading_ = true;
    reader_.join();
    stopReading_ = false;
}

void RouteOnMap::load(const QString& firstFile)
{
    // A reader stays joinable until it is joined, even when its work is done, so a result still
    // waiting in the event queue counts as being read.
    if (firstFile == file_ && (ready_ || reader_.joinable()))
        return;
    clear();
    file_ = firstFile;
    // Taken after clear() has raised the number. If load A gets 1 and load B gets 2, a result of A
    // still queued arrives with 1 and is dropped.
    const int generation = generation_;
    reader_ = std::thread([this, firstFile, generation] {
        // The shared pointer lets the queued call carry the route without copying its fixes.
        auto route = std::make_shared<GpsRoute>(readRecordingRoute(firstFile, &stopReading_));
        if (stopReading_)
            return;
        // The route is handed over on the GUI thread; a reading of an earlier load is dropped there.
        QMetaObject::invokeMethod(
            this, [this, generation, route] { takeRoute(generation, std::move(*route)); },
            Qt::QueuedConnection);
    });
}

void RouteOnMap::takeRoute(int generation, GpsRoute route)
{
    // This check comes before the join, because reader_ may by now belong to a newer load and
    // joining it would block the GUI thread.
    if (generation != generation_)
        return;
    // Posting this call was the thread's last act, so the wait is short. A std::thread still
    // joinable when assigned to or destroyed would end the process.
    if (reader_.joinable())
        reader_.join();
    route_ = std::move(route);
    ready_ = true;
    draw();
    emit eventRouteReady();
}

void RouteOnMap::clear()
{
    stopReading();
    ++generation_;
    // mapType_ and fitView_ are kept, so the next route can be drawn on the same page without
    // another show().
    if (drawn_)
        run_(clearRouteScript());
    file_.clear();
    route_ = GpsRoute();
    ready_ = false;
    drawn_ = false;
    carFix_ = -1;
}

void RouteOnMap::show(int mapType, bool fitView)
{
    mapType_ = mapType;
    fitView_ = fitView;
    // A newly loaded page holds no route, whatever was drawn before.
    drawn_ = false;
    draw();
}

// Both takeRoute() and show() end here, and whichever comes second does the drawing. The car's fix
// is sent again because follow() may have stored it before there was anything drawn.
void RouteOnMap::draw()
{
    if (!ready_ || mapType_ < 0 || drawn_ || route_.isEmpty())
        return;
    run_(showRouteScript(route_, mapType_, routeTexts(), fitView_));
    drawn_ = true;
    if (carFix_ >= 0)
        run_(routeProgressScript(carFix_));
}

void RouteOnMap::follow(int64_t timestamp)
{
    if (!ready_ || timestamp < 0)
        return;
    const int fix = route_.fixAtTimestamp(timestamp);
    if (fix == carFix_)
        return;
    carFix_ = fix;
    if (drawn_)
        run_(routeProgressScript(fix));
}

void RouteOnMap::onPageMessage(const QString& type, const QVariant& data)
{
    if (type != QLatin1String("routefix") || !ready_)
        return;
    bool ok = false;
    const int index = data.toInt(&ok);
    // The index comes from the page, so it is checked against the route held now before it is
    // used.
    if (!ok || index < 0 || index >= int(route_.fixes().size()) || !route_.fixes()[size_t(index)].usable)
        return;
    const int64_t offset = route_.fixes()[size_t(index)].offsetMs;
    // Milliseconds become whole seconds, rounded down: 12750 gives 12. An offset before the start
    // gives 0.
    emit eventSeekRequested(int(std::max<int64_t>(0, offset) / 1000));
}
