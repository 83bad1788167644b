# Integration tests that drive the built programs on the generated show data
# (`make data` writes it into the build directory before ctest runs).
add_test(NAME golden_frames
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/golden.sh $<TARGET_FILE:kablotz> ${CMAKE_BINARY_DIR})
add_test(NAME capture_png_and_wav
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/capture.sh $<TARGET_FILE:kablotz> ${CMAKE_BINARY_DIR})
add_test(NAME snapshot_unwritable
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/snapshot_unwritable.sh $<TARGET_FILE:kablotz>
                 ${CMAKE_BINARY_DIR})
add_test(NAME part_start
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/part_start.sh $<TARGET_FILE:kablotz> ${CMAKE_BINARY_DIR})
add_test(NAME install COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install.sh ${CMAKE_BINARY_DIR})
add_test(NAME capture_video
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/capture_video.sh $<TARGET_FILE:kablotz>
                 ${CMAKE_BINARY_DIR})
add_test(NAME capture_safety
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/capture_safety.sh $<TARGET_FILE:kablotz>
                 ${CMAKE_BINARY_DIR})
add_test(NAME capture_range
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/capture_range.sh $<TARGET_FILE:kablotz>
                 ${CMAKE_BINARY_DIR})
set_tests_properties(golden_frames capture_png_and_wav snapshot_unwritable part_start install
                     capture_video capture_safety capture_range PROPERTIES TIMEOUT 600)
# "Soften flashes" leaves no full-screen flash in the whole show at 60 frames/s.
add_test(NAME soft_flashes
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/soft_flashes.sh $<TARGET_FILE:kablotz>
                 ${CMAKE_BINARY_DIR})
set_tests_properties(soft_flashes PROPERTIES TIMEOUT 300)
# The man pages' option sections, written from the programs' own definitions, agree with --help.
add_test(NAME man_options
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/man_options.py ${CMAKE_BINARY_DIR})
# anmtool encodes and decodes clips, and warns about frames of another size than the show's.
add_test(NAME anmtool COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/anmtool.sh $<TARGET_FILE:anmtool>)
# The show's window on Xvfb: title, icon, its place remembered, errors shown in the window.
add_test(NAME window_xvfb
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window.sh $<TARGET_FILE:kablotz> ${CMAKE_BINARY_DIR})
set_tests_properties(window_xvfb PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
# The viewer's keys in the real-time window under Xvfb and xdotool (skipped without them).
add_test(NAME player_controls
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/player_controls.sh $<TARGET_FILE:kablotz>
                 ${CMAKE_BINARY_DIR})
set_tests_properties(player_controls PROPERTIES TIMEOUT 90 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
