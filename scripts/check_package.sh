#!/usr/bin/env bash
# CI: builds the Debian package with the "package" preset (installed under /usr), checks its
# launcher and software-centre entry, installs it with apt-get as a user would, starts the installed
# program offscreen on a demo index until it is idle and has ended, and removes the package again.
# Runs as root, on a machine where the package is not installed otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
build=build-package
cmake --preset package
cmake --build --preset package -j "$(nproc)"
rm -f "$build"/jovabench-index_*.deb
(cd "$build" && cpack -G DEB)

# Both validators print warnings yet succeed: any output at all is a failure.
desktop_file=app/desktop/org.jovabench.index.desktop
report="$(desktop-file-validate "$desktop_file" 2>&1)" || { echo "$report" >&2; exit 1; }
[ -z "$report" ] || { echo "desktop-file-validate: $report" >&2; exit 1; }
appstreamcli validate --no-net --pedantic --strict app/desktop/org.jovabench.index.metainfo.xml

(cd "$build" && DEBIAN_FRONTEND=noninteractive apt-get install -y ./jovabench-index_*.deb)
dpkg-query -W -f='${Depends}\n' jovabench-index | grep -q libqt6widgets6 ||
    { echo "the package does not depend on Qt's widgets library" >&2; exit 1; }
for f in /usr/bin/JOV_Indexes /usr/bin/jov_new_db /usr/bin/jov_make_demo /usr/bin/jov_duplicates \
    /usr/share/jovabench-index/JOV_Indexes_help.htm /usr/share/applications/org.jovabench.index.desktop \
    /usr/share/metainfo/org.jovabench.index.metainfo.xml /usr/share/icons/hicolor/scalable/apps/org.jovabench.index.svg \
    /usr/share/icons/hicolor/48x48/apps/org.jovabench.index.png /usr/share/icons/hicolor/256x256/apps/org.jovabench.index.png; do
    [ -f "$f" ] || { echo "the package did not install $f" >&2; exit 1; }
done
desktop-file-validate /usr/share/applications/org.jovabench.index.desktop

# The installed program on a demo index, in a home folder of its own: JOV_INDEXES_TEST_RUN (see
# app/test_run.h) makes it say "idle: CAPTION" once it is idle and then close its main window.
work="$(mktemp -d /tmp/jov-package-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"
jov_make_demo "$work/index/JOV_idx.db" >/dev/null
jov_duplicates "$work/index/JOV_idx.db" subjects >/dev/null ||
    { echo "the installed jov_duplicates did not read the demo index" >&2; exit 1; }
output="$(cd "$work/index" && HOME="$work/home" QT_QPA_PLATFORM=offscreen JOV_INDEXES_TEST_RUN="" \
    timeout 120 JOV_Indexes)"
echo "$output"
grep -qx "idle: JOV Index menu — $work/index" <<<"$output" ||
    { echo "the installed program did not reach idle on the demo index" >&2; exit 1; }
! grep -q "^error: " <<<"$output" || { echo "the installed program reported an error" >&2; exit 1; }

DEBIAN_FRONTEND=noninteractive apt-get remove -y jovabench-index
[ ! -e /usr/bin/JOV_Indexes ] || { echo "the package's removal left /usr/bin/JOV_Indexes" >&2; exit 1; }
echo "the package installs, its program reaches idle and ends, and it is removed again"
