// The feature checks that ask the primary port: the station reset follows the link the port works
// as now, the CWID the link it is set up as.
#include "link/portfeatures.h"

#include <gtest/gtest.h>

#include "link/classcomm.h"

using namespace tgx;

TEST(PortFeatures, PortInNvxMode) {
    classComm& port = portPrimary();
    VersionInfo nvx;
    nvx.modemTypeCode = 4;
    nvx.firmwareVersion = 500;
    port.SetWorkingTcpUseNvxPort(true);
    EXPECT_FALSE(PrimarySupportsXStationReset(nvx));
    EXPECT_TRUE(PrimarySupportsCwid(nvx));
    port.SetWorkingTcpUseNvxPort(false);
    port.tcpUseNvxPort = true;  // configured, while an override runs the port otherwise
    EXPECT_TRUE(PrimarySupportsXStationReset(nvx));
    EXPECT_FALSE(PrimarySupportsCwid(nvx));
    port.tcpUseNvxPort = false;
    EXPECT_TRUE(PrimarySupportsCwid(nvx));
}
