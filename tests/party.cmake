# The party's core: key, codec, clock offsets, acceptance and the merge rule. PartyMergeThreadTest
# shares one merge between threads and runs under ThreadSanitizer in the TSan build.
vek_core_test(party_test
    party/ClockOffsetEstimatorTest.cpp
    party/PartyClockTest.cpp
    party/PartyCodecTest.cpp
    party/PartyInboxTest.cpp
    party/PartyKeyTest.cpp
    party/PartyMergeTest.cpp
    party/PartyMergeThreadTest.cpp
    party/PartySenderTest.cpp
    party/PartyTwoMembersTest.cpp
    party/ReplayAndRateTest.cpp
)
