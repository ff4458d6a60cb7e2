// What a window offers a port object so that the port can hand it received data and line events.
// Every member has an empty default, so a window overrides only what it registered for. Arguments
// passed by reference point into the port's own data (the slot of a shared store, the received
// text): they are valid during the call only, and a change made there is what later windows see.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tgx {

class CommCallbacks {
  public:
    virtual ~CommCallbacks() = default;

    virtual void RxDecodedData(int& /*rxOpCode*/, int& /*rxLength*/, std::vector<int16_t>& /*rxData*/) {}
    virtual void RxDecodedDataRS485(int& /*rxOpCode*/, int& /*rxLength*/, std::vector<int16_t>& /*rxData*/,
                                    int32_t& /*srcAddr*/) {}
    virtual void RxDmpData(int /*rxDmpIndex*/) {}
    virtual void RxSRecordData(int /*rxSRecordIndex*/) {}
    virtual void RxRawData(std::string& /*rxStr*/) {}
    virtual void RxCrLfData(std::string /*rxStr*/) {}
    virtual void RxBreakSignal() {}
    virtual void RxCtsChange(bool& /*ctsFlag*/) {}
    virtual void RxDcdChange(bool& /*dcdFlag*/) {}
    virtual void RxDsrChange(bool& /*dsrFlag*/) {}
    virtual void TxCtsTimeout() {}
    virtual void TxComplete() {}

    virtual void RxTcpData(std::string& /*rxStr*/, std::string /*tmpPeerAddrStr*/, int /*tmpPeerPort*/) {}
    virtual void TcpConnect(bool /*tmpConnected*/) {}
    virtual void TcpLastError(int& /*errCode*/, std::string& /*errStr*/) {}
    virtual void RxUdpData(std::string& /*rxStr*/, std::string /*tmpPeerAddrStr*/, int /*tmpPeerPort*/) {}
    virtual void UdpLastError(int& /*errCode*/, std::string& /*errStr*/) {}
    virtual void RxIcmpData(std::string& /*rxStr*/, std::string /*tmpPeerAddrStr*/, int /*tmpPeerPort*/) {}
    virtual void IcmpLastError(int& /*errCode*/, std::string& /*errStr*/) {}
};

}  // namespace tgx
