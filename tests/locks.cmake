# Tests that cannot run beside each other, native, under Wine and under
# qemu-user alike.

# Each makes a file of a gibibyte in the temporary directory after checking
# the free space there, which a file system that keeps no holes fills; two at
# once would each count the other's space as free.
set_tests_properties(HostileTest.AGibibyteTokenIsReadNoFurtherThanTheVerdict
                     wine.HostileTest.AGibibyteTokenIsReadNoFurtherThanTheVerdict
                     aarch64.HostileTest.AGibibyteTokenIsReadNoFurtherThanTheVerdict
                     aarch64.posix.HostileTest.AGibibyteTokenIsReadNoFurtherThanTheVerdict
                     s390x.HostileTest.AGibibyteTokenIsReadNoFurtherThanTheVerdict
                     PROPERTIES RESOURCE_LOCK disk)

# Each starts 200 runs at once; the two together would be a crowd of 400.
set_tests_properties(HostileTest.RunsStartedAtOnceKeepEveryRecordWhole
                     wine.HostileTest.RunsStartedAtOnceKeepEveryRecordWhole
                     aarch64.HostileTest.RunsStartedAtOnceKeepEveryRecordWhole
                     aarch64.posix.HostileTest.RunsStartedAtOnceKeepEveryRecordWhole
                     s390x.HostileTest.RunsStartedAtOnceKeepEveryRecordWhole
                     PROPERTIES RESOURCE_LOCK crowd)
