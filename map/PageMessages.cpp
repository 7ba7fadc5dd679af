// The page's message relay: the JavaScript that classifies what the page sends, and the slot
// that converts it.
#include "map/PageMessages.h"

#include "map/core/JsData.h"

#include <QFile>

namespace {

// Qt's web channel client, compiled into the QtWebChannel library.
const char* const kChannelClient = ":/qtwebchannel/qwebchannel.js";

// Messages sent before the channel callback sets target wait in pending and are then delivered in
// order. An array travels as its String() text, so [1,[2,3]] arrives as "1,2,3"; if that
// conversion throws, the message still goes out, as kind 'other' with null. %1 is filled in by
// QString::arg, so the script must hold no other percent sign followed by a digit.
const char* const kRelay = R"JS(
(function() {
  var pending = [];
  var target = null;
  function kindOf(value) {
    if (typeof value === 'number') return 'number';
    if (typeof value === 'boolean') return 'boolean';
    if (typeof value === 'string') return 'string';
    if (Array.isArray(value)) return 'array';
    return 'other';
  }
  function deliver(message) {
    target.receiveData(message[0], message[1], message[2]);
  }
  window.objName_receiveData = function(type, data) {
    if (arguments.length === 0 || typeof type !== 'string') {
      return undefined;
    }
    var kind = kindOf(data);
    var value = null;
    if (kind === 'array') {
      try { value = String(data); } catch (e) { kind = 'other'; }
    } else if (kind !== 'other') {
      value = data;
    }
    if (target) {
      deliver([type, kind, value]);
    } else {
      pending.push([type, kind, value]);
    }
    return undefined;
  };
  new QWebChannel(qt.webChannelTransport, function(channel) {
    target = channel.objects.%1;
    for (var i = 0; i < pending.length; i++) {
      deliver(pending[i]);
    }
    pending = [];
  });
})();
)JS";

}  // namespace

QString PageMessages::relayScript()
{
    QFile client(QString::fromLatin1(kChannelClient));
    if (!client.open(QIODevice::ReadOnly))
        return QString();
    // The client goes first because the relay calls new QWebChannel as soon as it runs. Only the
    // relay passes through arg, which leaves percent signs in the client's text alone.
    return QString::fromUtf8(client.readAll()) +
        QString::fromLatin1(kRelay).arg(QLatin1String(channelName()));
}

void PageMessages::receiveData(const QString& type, const QString& kind, const QVariant& value)
{
    // The kind comes separately because the value alone is ambiguous: an array arrives as a string
    // too.
    emit messageReceived(type, convertJsData(type, JsValue{jsKindNamed(kind), value}));
}
