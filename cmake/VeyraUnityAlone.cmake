# Sources compiled on their own when the build is a unity build (VEYRA_UNITY): each defines
# a file-local name that another source of its target defines too. None today: give a new
# file-local name a name of its own rather than listing its source here, e.g.
#   veyra_unity_alone(app_core app/screen/some_page.cpp)
