// The "Network" category (2).
#include "tweaks/catalogue_parts.h"
#include "tweaks/computed.h"

namespace tweaks {

std::vector<Tweak> networkTweaks() {
  return {
      computedTweak({"nagle", "Disable Nagle's algorithm", 2, kRec, "",
                     "Sends small network packets at once instead of batching them, on every "
                     "connected network interface."},
                    nagleChanges),
      fixedTweak({"netthrottle", "Disable network throttling", 2, kRec, "",
                  "Stops Windows limiting network traffic while media plays."},
                 {dw(HKLM, kSystemProfile, "NetworkThrottlingIndex", 4294967295u)}),
      fixedTweak(
          {"deliveryopt", "Stop sharing updates with other PCs", 2, kRec, "",
           "Stops Windows uploading updates to other PCs, so your upload bandwidth stays free."},
          {dw(HKLM, "SOFTWARE\\Policies\\Microsoft\\Windows\\DeliveryOptimization",
              "DODownloadMode", 0)}),
      computedTweak({"dns", "Use Cloudflare DNS (1.1.1.1)", 2, false,
                     "Takes effect after a restart. Overrides DNS set by your router.",
                     "Sets Cloudflare's 1.1.1.1 and 1.0.0.1 as the DNS servers of every connected "
                     "network interface."},
                    dnsChanges),
      fixedTweak(
          {"llmnr", "Disable LLMNR", 2, false, "",
           "Turns off Link-Local Multicast Name Resolution, an old way of finding PCs on a network "
           "that attackers can abuse."},
          {dw(HKLM, "SOFTWARE\\Policies\\Microsoft\\Windows NT\\DNSClient", "EnableMulticast", 0)}),
      computedTweak(
          {"nicpower", "Stop Windows turning off your network adapter", 2, kRec, "Needs a restart.",
           "Stops Windows switching off your connected network adapters to save power."},
          adapterPowerSaving),
      adapterTweak({"niceee", "Disable Energy-Efficient Ethernet", 2, kRec,
                    "Needs a restart. Only applies to adapters that support it.",
                    "Turns off the power-saving features of your connected network adapters, which "
                    "can add latency spikes."},
                   {"*EEE", "EEELinkAdvertisement", "EnableGreenEthernet", "*GreenEthernet",
                    "AdvancedEEE", "PowerSavingMode", "EnablePowerManagement", "ULPMode"}),
      adapterTweak(
          {"nicirq", "Disable interrupt moderation", 2, false,
           "Uses a bit more CPU. Needs a restart. Only applies to adapters that support it.",
           "Makes your network adapters report every packet at once instead of grouping them, for "
           "lower latency."},
          {"*InterruptModeration"}),
      adapterTweak({"nicwake", "Disable Wake-on-LAN", 2, false,
                    "Needs a restart. You can't wake this PC over the network.",
                    "Stops network traffic waking the PC from sleep."},
                   {"*WakeOnMagicPacket", "*WakeOnPattern", "WakeOnLink"}),
      fixedTweak(
          {"qos", "Don't hold back bandwidth for QoS", 2, false, "",
           "Sets Windows' reservable bandwidth for priority traffic to 0%, so nothing is kept back "
           "from your apps."},
          {dw(HKLM, "SOFTWARE\\Policies\\Microsoft\\Windows\\Psched", "NonBestEffortLimit", 0)}),
  };
}

}  // namespace tweaks
