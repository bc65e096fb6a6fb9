# The party's core: key, codec, clock offsets, acceptance and the merge rule. PartyMergeThreadTest
# shares one merge between threads and runs under ThreadSanitizer in the TSan build.
vek_core_test(party_test
    party/BrokerAddressTest.cpp
    party/ClockOffsetEstimatorTest.cpp
    party/PartyBoardLinkTest.cpp
    party/PartyChannelTest.cpp
    party/PartyClockTest.cpp
    party/PartyCodecTest.cpp
    party/PartyForgeryTest.cpp
    party/PartyInboxTest.cpp
    party/PartyKeyTest.cpp
    party/PartyMergeTest.cpp
    party/PartyMergeThreadTest.cpp
    party/PartySecretFileTest.cpp
    party/PartySenderTest.cpp
    party/PartySharedBoardsTest.cpp
    party/PartyTextTest.cpp
    party/PartyTwoMembersTest.cpp
    party/ReplayAndRateTest.cpp
    settings/WorkingDirectory.cpp
)
