# Sourced by the scripts that show the player's camera groups in its
# screenshot test mode (run-player.sh, readme-pictures.sh).
#
# The test mode steps the scene by a fixed time a frame, so a run always
# takes the same pictures of the same shots (within a group the player picks
# a shot at random). The shots start with the tuned first group (2) and go
# round the groups in order; their lengths are in the camera names of the
# main pack (player/packs/Vellumar.json): 2 (35 s), 3 (40 s), 4, 5 and 6
# (30 s), 1 (35 s). A first picture at 17 s and one every 33 s after it
# falls inside each of them.
#
# Gives: vellumar_camera_groups, the groups' names in the order the run shows
# them, and vellumar_every_group_test_mode, the "/TESTINGMODE=" numbers (shots,
# seconds before the first, seconds between them) of one picture a group.
vellumar_camera_groups=(dusk-over-the-lake round-the-lake low-over-the-water under-the-stars cabin-and-jetty valley)
vellumar_every_group_test_mode=${#vellumar_camera_groups[@]},17,33
