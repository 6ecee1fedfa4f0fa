// The development ad network: the local backend's /ads/ endpoints over the engine's HTTP client.
//
//   GET  {base}/ads/init                              200 {"network":"…","ready":true}
//   GET  {base}/ads/load?format=F&unit=U&width=W&height=H&orientation=portrait|landscape
//        (F: banner, interstitial, rewarded, app_open; U percent-encoded; answered after the
//        unit's latency)
//        200 {"result":"fill","ad_id":"…","creative":{"kind":"card"|"video","headline":"…",
//             "body":"…","background":"#rrggbb","accent":"#rrggbb","video_url":"https://…",
//             "seconds":6},"reward":{"type":"coins","amount":10},
//             "paid":{"currency":"USD","micros":1500},"expires_in":3600,"show_error":"",
//             "reward_after_close":false}
//        (video_url on video creatives only; reward on rewarded ads only; reward, paid, expires_in,
//        show_error and reward_after_close may be left out: none, 3600 s, "" and false)
//        200 {"result":"no_fill"}
//        200 {"result":"error","message":"…"}      (also 400 with this body for a bad unit id,
//                                                   format, size or orientation)
//   GET  {base}/ads/event?ad=ID&unit=U&kind=impression|click|open|close|reward|paid|show_failed
//        204 (400 with the error body for a bad field)
//
// Every field is checked and bounded; an answer that does not parse, an HTTP or network error
// is a load error with a message naming what was wrong.
#pragma once
#include <memory>
#include <string>

#include "platform/ads/IAdNetwork.h"

namespace engine {

class DevAdNetwork : public IAdNetwork {
  public:
    explicit DevAdNetwork(std::string baseUrl);
    ~DevAdNetwork() override;

    void Initialize(std::function<void(bool ready, const std::string& message)> done) override;
    void Load(const AdLoadQuery& query, std::function<void(const AdLoadAnswer&)> done) override;
    void Report(const std::string& adId, const std::string& unitId, AdReportKind kind) override;
    void CancelAll() override;

    // The load answer's body as the network sends it; public for tests.
    static AdLoadAnswer ParseLoadAnswer(const std::string& body);

  private:
    std::string baseUrl_;
    struct Pending;
    std::unique_ptr<Pending> pending_;
};

}  // namespace engine
