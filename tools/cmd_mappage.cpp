// `vexa mappage [--map baidu|osm] [--type N] [--flag BMap|BMapGL] [--local] [--center LON,LAT]
// [--city NAME]`: prints the map page the player's main window generates, with its settings
// (the providers' addresses and key from vexa.ini beside the tool), so that a page can be
// checked outside the player. Options change the map type (the Baidu page's map type 0 to 3),
// the API namespace, local mode and the centre; --map osm prints the OpenStreetMap (Leaflet) page.
// Nothing is saved. A namespace that is not a JavaScript name or a centre that is not two numbers
// is refused; a city of any text is written into the page escaped. Settings that vexa.ini holds
// but the page cannot take are named on the error output, and their defaults used.
#include "Command.h"
#include "CommandLine.h"
#include "ReaderJson.h"

#include "base/AppSettings.h"
#include "map/core/JsText.h"
#include "map/core/LeafletPage.h"
#include "map/core/QMapBaiDu.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cstdio>
#include <cstring>

namespace {

const char* kUsage = "usage: vexa mappage [--map baidu|osm] [--type N] [--flag BMap|BMapGL] [--local] "
                     "[--center LON,LAT] [--city NAME]\n";

struct PageOptions {
    bool leaflet = false;
    int type = 0;
    QString flag = QStringLiteral("BMap");
    bool local = false;
    QString center;
    QString city;
};

// "LON,LAT": two decimal numbers.
bool isCentre(const QString& text)
{
    static const QRegularExpression centre(
        QStringLiteral("^[-+]?[0-9]+(\\.[0-9]+)?,[-+]?[0-9]+(\\.[0-9]+)?$"));
    return centre.match(text).hasMatch();
}

// The options' values that would be written as code rather than as text.
bool checkValues(const PageOptions& o)
{
    if (!isJsIdentifier(o.flag)) {
        std::fprintf(stderr,
                     "vexa mappage: --flag takes the API's namespace, a JavaScript name such as BMap or "
                     "BMapGL: %s\n",
                     qUtf8Printable(o.flag));
        return false;
    }
    if (!o.center.isEmpty() && !isCentre(o.center)) {
        std::fprintf(stderr, "vexa mappage: --center takes LON,LAT in decimal degrees: %s\n",
                     qUtf8Printable(o.center));
        return false;
    }
    return true;
}

bool parseOptions(int argc, char** argv, PageOptions& o)
{
    // The page takes no operands: "--" may end the options, and nothing may follow it.
    const int end = endOfOptions(argc, argv);
    if (end + 1 < argc)
        return false;
    for (int i = 1; i < end; ++i) {
        const char* word = argv[i];
        const bool hasValue = i + 1 < end;
        if (std::strcmp(word, "--map") == 0 && hasValue) {
            const QString map = QString::fromLocal8Bit(argv[++i]);
            if (map != QLatin1String("baidu") && map != QLatin1String("osm"))
                return false;
            o.leaflet = map == QLatin1String("osm");
        } else if (std::strcmp(word, "--type") == 0 && hasValue) {
            if (!readerjson::parseInt(argv[++i], o.type) || o.type < 0 || o.type > 255)
                return false;
        } else if (std::strcmp(word, "--flag") == 0 && hasValue) {
            o.flag = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(word, "--local") == 0) {
            o.local = true;
        } else if (std::strcmp(word, "--center") == 0 && hasValue) {
            o.center = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(word, "--city") == 0 && hasValue) {
            o.city = QString::fromLocal8Bit(argv[++i]);
        } else {
            return false;
        }
    }
    return true;
}

QString baiduPage(const PageOptions& o, const AppSettings& settings)
{
    QMapBaiDu generator;
    generator.scriptServer = settings.MapScriptServer;
    generator.developerSite = settings.MapDeveloperSite;
    generator.setMapVersionKey(baiduVersionKey(settings.MapAccessKey));
    // As the main window sets it.
    generator.setEnableClickPoint(true);
    generator.setShowTrafficControl(false);
    generator.setShowMapTypeControl(true);
    generator.setShowNavigationControl(true);
    generator.setShowOverlayTool(false);
    generator.setMapZoom(16);
    generator.setStrokeWeight(10);
    generator.setSaveFile(false);
    generator.setMapLocal(o.local);
    generator.setMapType(uchar(o.type));
    generator.setMapFlag(o.flag);
    generator.setMapCenterPoint(o.center);
    if (!o.city.isEmpty())
        generator.setMapCenterCity(o.city);
    return generator.newMap();
}

int runMapPage(int argc, char** argv)
{
    PageOptions o;
    if (!parseOptions(argc, argv, o)) {
        std::fputs(kUsage, stderr);
        return ExitUsage;
    }
    if (!checkValues(o))
        return ExitUsage;
    // The settings file lies beside the executable, which the application object finds.
    int appArgc = 1;
    QCoreApplication app(appArgc, argv);
    AppSettings settings;
    loadSettings(settings, settingsFilePath());
    for (const QString& refusal : qAsConst(settings.refusals))
        std::fprintf(stderr, "vexa mappage: %s\n", qUtf8Printable(refusal));
    QString page;
    if (o.leaflet) {
        LeafletPageOptions options = defaultLeafletPageOptions();
        options.tileServer = settings.MapTileServer;
        if (!o.center.isEmpty())
            options.centerPoint = o.center;
        page = leafletMapPage(options);
    } else {
        page = baiduPage(o, settings);
    }
    const QByteArray text = page.toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return std::fflush(stdout) == 0 ? ExitOk : ExitBadFile;
}

const VexaCommandRegistration kRegistration({
    "mappage",
    "[--map baidu|osm] [--type N] [--flag BMap|BMapGL] [--local] [--center LON,LAT] [--city NAME]",
    "prints the map page the player shows, with its settings and the options given",
    runMapPage,
});

}  // namespace
