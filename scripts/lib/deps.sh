# Installs the Debian packages that building, testing and the demo need.
install_deps() {
    local pkgs=(
        cmake ninja-build g++ pkg-config
        qt6-base-dev qt6-base-dev-tools qt6-tools-dev libqt6opengl6-dev libgl1-mesa-dev libxcb1-dev
        libgtest-dev googletest
        firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
        xvfb xauth x11-utils openbox xdotool fonts-dejavu-core fonts-liberation locales iproute2
        clang libclang-rt-dev
        g++-mingw-w64-x86-64-posix wine64
    )
    local missing=()
    for p in "${pkgs[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}
