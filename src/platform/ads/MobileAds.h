// The ads SDK's entry point: which network serves it (the app's choice), initialisation, and the
// queue that delivers every ad event on the main thread. Game code sees only the SDK's ad
// objects, never the network.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/ads/IAdNetwork.h"

namespace engine {

class Object;

class MobileAds {
  public:
    // Without a network every load fails with "no ad network".
    static void UseNetwork(std::unique_ptr<IAdNetwork> network);
    static IAdNetwork* Network();

    // Kept for the platforms where they mean something; the desktop has one thread for events
    // and pauses the game itself when its window loses focus.
    static void SetiOSAppPauseOnBackground(bool pause);
    static void SetRaiseAdEventsOnMainThread(bool onMainThread);

    // done runs once, on the main thread, after the network answered (ready or not).
    static void Initialize(std::function<void()> done);
    static bool IsInitialized();

    // Runs fn on the main thread at the SDK's next frame (the Input phase): the events' queue.
    static void Post(std::function<void()> fn);
    // Runs the queued events, then frees the ad objects destroyed before them (the engine's
    // Input phase, after the HTTP answers).
    static void Poll();

  private:
    friend class FullScreenAd;
    friend class BannerView;
    static void Adopt(Object* ad);
    static void ReleaseLater(Object* ad);

  public:
    // Drops the network, pending answers, queued events, every ad object and what is drawn.
    static void Reset();
};

}  // namespace engine
