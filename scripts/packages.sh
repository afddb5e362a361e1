# Installs the Debian packages named as arguments when any of them is missing.
# Sourced by the run and test scripts; safe to run again.
install_missing() {
    local missing=()
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -q
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
}

# What building coursebook needs. The faces must hold every Kazakh letter:
# Liberation 2.x (Times New Roman, Arial) and DejaVu (Georgia, the rest) do;
# Liberation 1.x (fonts-liberation) does not and is not asked for (Wine still
# pulls it in; the program then never uses it). qt6-translations-l10n holds
# Qt's own texts in Russian (file dialogs, edit menus). libzip-dev opens the
# class lists saved as workbooks (.xlsx, .ods), libfreexl-dev the old .xls books;
# qt6-svg-dev draws the SVG pictures of questions.
BUILD_PACKAGES=(g++ cmake make pkg-config qt6-base-dev qt6-webengine-dev qt6-charts-dev libgl-dev
    libfontconfig-dev fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra qt6-translations-l10n
    libzip-dev libfreexl-dev qt6-svg-dev)
# What the tests need on top of it (pdftotext of poppler-utils reads a printed page back).
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev clang-format xvfb xauth clang
    libclang-rt-14-dev poppler-utils)
