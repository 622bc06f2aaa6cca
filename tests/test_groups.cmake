# The groups of the GoogleTest tests, for the Linux test programs
# (tests/CMakeLists.txt) and the Windows one under Wine (tests/windows/): each
# test's one label, its timeout and its serial mark, given by the first group
# below whose filter matches its name (gtest's --gtest_filter patterns on
# Suite.Test, or Instance/Suite.Test/Param; * is a wildcard):
#   slow  long runs: the live show to its end, runs in a row, whole shows on the
#         manual clock (seconds each, minutes as a matrix)
#   live  runs against the wall clock: starts real programs or servers (Xvfb,
#         the program, the capture tool, ffmpeg, cmake) or plays sound in real
#         time; every suite named Live... is live
#   unit  everything else: in process, no display, server or other process, seconds
# Timeouts (s) are wide for a loaded 2-core machine (three times the slowest
# run seen at load 20, or more); a build scales them (the sanitizers, Wine). A
# suite not named here is unit: a new suite that starts a program belongs in a
# live group (or is named Live...). SERIAL groups hold wall-clock bounds and
# run with no other test beside them.
#   label | timeout | SERIAL or nothing | filter
set(VORNAK_TEST_GROUPS
    "slow|900||Live.PlaysToItsEndByItself:Live.ATapOfEscapeOfAnyLengthEndsTheShow:LiveFaults.TenRuns*:LiveEndings.StoppedOverTheEndOfTheTrack*"
    "slow|900|SERIAL|LiveFaults.EscapeAtARandomMoment*"
    "slow|600||*/MissingImage.*:MissingImages.AllAtOnce*:MissingImages.EveryScenePlays*:Growth.*:OfflineShow.FramesEqual*:OfflineShow.LateScenes*:Capture.TwoCaptures*"
    "slow|600||CaptureFullDisk.*:CaptureOutputName.*:CaptureClosedStreams.*"
    "live|900||CaptureInterrupt.*"
    "live|300|SERIAL|Live*:*/Live*"
    "live|300||CaptureTool.*:CaptureVideo.*:InstallTest.*:RealtimeKit.*"
    "unit|60||*")

include(GoogleTest)

# The tests of `target`, one gtest_discover_tests per group, each taking what
# its filter matches less what an earlier group took. TIMEOUT_SCALE multiplies
# every timeout; SERIAL (TRUE or FALSE, default TRUE) says whether the SERIAL
# groups run alone; DISCOVERY passes its arguments on to each discovery.
function(vornak_test_groups target)
    cmake_parse_arguments(ARG "" "TIMEOUT_SCALE;SERIAL" "DISCOVERY" ${ARGN})
    if(NOT DEFINED ARG_SERIAL)
        set(ARG_SERIAL TRUE)
    endif()
    if(NOT ARG_TIMEOUT_SCALE)
        set(ARG_TIMEOUT_SCALE 1)
    endif()
    set(taken "")
    foreach(group IN LISTS VORNAK_TEST_GROUPS)
        string(REPLACE "|" ";" group "${group}")
        list(GET group 0 label)
        list(GET group 1 timeout)
        list(GET group 2 serial)
        list(GET group 3 filter)
        math(EXPR timeout "${timeout} * ${ARG_TIMEOUT_SCALE}")
        if(serial STREQUAL "SERIAL" AND ARG_SERIAL)
            set(serial TRUE)
        else()
            set(serial FALSE)
        endif()
        set(discovered "${filter}")
        if(taken)
            string(APPEND discovered "-${taken}")
            string(APPEND taken ":${filter}")
        else()
            set(taken "${filter}")
        endif()
        gtest_discover_tests(${target}
            TEST_FILTER "${discovered}"
            PROPERTIES LABELS ${label} TIMEOUT ${timeout} RUN_SERIAL ${serial}
            NO_PRETTY_VALUES  # a parameterised test's name is its generator's, without the value
            ${ARG_DISCOVERY})
    endforeach()
endfunction()
