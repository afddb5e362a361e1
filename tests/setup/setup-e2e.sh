#!/usr/bin/env bash
# End-to-end runs of setup.exe under Wine: one run per path that Wine can stage.
# Usage: setup-e2e.sh DIR    (DIR holds setup.exe and the six INF files)
# Needs WINEPREFIX set to an initialised prefix and the ru_RU.UTF-8 locale,
# under which Wine reports the ANSI code page 1251.
#
# Each case sets Wine's Windows version (its own setting, or the NT version
# values in HKLM for service packs Wine has no setting for), the locale and
# PF_AccessoriesName, runs setup.exe with a relay trace of the calls that matter,
# and checks the trace, the exit code, the value written by the INF that the
# shell installed, and that AdminsTest is gone.
set -u

dir=$(cd "${1:?usage: setup-e2e.sh DIR}" && pwd)
: "${WINEPREFIX:?WINEPREFIX must name an initialised prefix}"
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A Windows path for a file under / (Wine maps Z: to /).
winpath() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

# Imports registry text (UTF-8 on stdin) as a Unicode .reg file in one launch.
reg_import() {
    {
        printf '\xff\xfe'
        { printf 'Windows Registry Editor Version 5.00\n\n'; cat; } | sed 's/$/\r/' |
            iconv -f UTF-8 -t UTF-16LE
    } >"$work/case.reg"
    WINEDEBUG=-all wine regedit /S "$(winpath "$work/case.reg")" >/dev/null 2>&1
}

# The traced calls of setup.exe, one per line, as "Function(args)" with the
# addresses of strings and the opened key's handle dropped, numbers cut to their low 32 bits, and strings
# turned from Windows-1251 into UTF-8.
traced_calls() {
    grep -E '^[0-9a-f]+:Call [a-z0-9]+\.(RegSetValueA|RegDeleteKeyA|MessageBoxA|ShellExecuteA)\(' "$1" |
        sed -E 's/^[0-9a-f]+:Call [a-z0-9]+\.([A-Za-z]+)\((.*)\) ret=[0-9a-f]+$/\1(\2)/' |
        sed -E 's/[0-9a-f]+ "/"/g; s/(^|[(,])[0-9a-f]*([0-9a-f]{8})(,|\))/\1\2\3/g; s/(^|[(,])[0-9a-f]*([0-9a-f]{8})(,|\))/\1\2\3/g' |
        sed -E 's/^RegSetValueA\([0-9a-f]{8},/RegSetValueA(/' |
        while IFS= read -r line; do printf '%b\n' "$line"; done |
        iconv -f CP1251 -t UTF-8
}

# Value "Installed" of HKCU\Software\Coursebook\Setup from the saved registry.
installed_value() {
    awk '/^\[/ { inside = ($0 ~ /^\[Software\\\\Coursebook\\\\Setup\]/) }
         inside && /^"Installed"=/ { sub(/^"Installed"="/, ""); sub(/"$/, ""); print }' \
        "$WINEPREFIX/user.reg"
}

admins_test_left() {
    grep -q '^\[System\\\\CurrentControlSet\\\\Control\\\\AdminsTest\]' "$WINEPREFIX/system.reg"
}

declare -A text caption
text[1]="Default codepage is differ from CP1251!";                     caption[1]="Setup canceled"
text[2]="Данная версия предназначена для Windows'NT4.0/2000/XP !";     caption[2]="Установка прервана!"
text[4]="Unsupported language version of Windows";                     caption[4]="Setup canceled"
text[5]="Windows'NT3.51 не поддерживается!";                           caption[5]="Установка прервана!"
text[6]="Нужно установить по крайней мере Service Pack 3!";            caption[6]="Установка прервана!"
text[7]="Windows'NT3.51 is'nt supported!";                             caption[7]="Setup canceled!"
text[8]="Vorkel 3.0 needs at least Service Pack 3!";                   caption[8]="Setup canceled!"
# Message 3 (no administrator rights) cannot be staged: Wine lets every user
# write under HKEY_LOCAL_MACHINE. The unit tests cover it.

# name | Windows (wine:SETTING or nt:VERSION:SERVICE PACK) | locale | PF_AccessoriesName (- removed) | expected
cases=(
    "CodePage1252|wine:winxp|C.UTF-8|Accessories|message 1"
    "Windows95|wine:win95|ru_RU.UTF-8|Accessories|message 2"
    "UnknownLanguage|wine:winxp|ru_RU.UTF-8|Zubehör|message 4"
    "NoAccessoriesValue|wine:win2k|ru_RU.UTF-8|-|message 4"
    "Nt351Russian|wine:nt351|ru_RU.UTF-8|Стандартные|message 5"
    "Nt351English|wine:nt351|ru_RU.UTF-8|Accessories|message 7"
    "Nt4Sp2Russian|nt:4.0:Service Pack 2|ru_RU.UTF-8|Стандартные|message 6"
    "Nt4NoServicePackEnglish|nt:4.0:|ru_RU.UTF-8|Accessories|message 8"
    "Nt4Sp3Russian|nt:4.0:Service Pack 3|ru_RU.UTF-8|Стандартные|install sNTRu"
    "Nt4Sp6aEnglishCapitals|wine:nt40|ru_RU.UTF-8|ACCESSORIES|install sNTEn"
    "Win2000Russian|wine:win2k|ru_RU.UTF-8|Стандартные|install s2kRu"
    "Win2000English|wine:win2k|ru_RU.UTF-8|Accessories|install s2kEn"
    "XpRussian|wine:winxp|ru_RU.UTF-8|Стандартные|install sXPRu"
    "Server2003English|wine:win2003|ru_RU.UTF-8|Accessories|install sXPEn"
    "Nt41Silent|nt:4.1:Service Pack 6|ru_RU.UTF-8|Accessories|silent"
    "Win7Silent|wine:win7|ru_RU.UTF-8|Стандартные|silent"
)

reg_import <<'REG'
[HKEY_CURRENT_USER\Software\Wine\Debug]
"RelayInclude"="MessageBoxA;ShellExecuteA;RegSetValueA;RegDeleteKeyA"
REG

passed=0
failed=0
for row in "${cases[@]}"; do
    IFS='|' read -r name windows locale accessories expected <<<"$row"

    {
        if [[ $windows == wine:* ]]; then
            printf '[HKEY_CURRENT_USER\\Software\\Wine]\n"Version"="%s"\n\n' "${windows#wine:}"
        else
            IFS=: read -r _ version servicepack <<<"$windows"
            printf '[HKEY_CURRENT_USER\\Software\\Wine]\n"Version"=-\n\n'
            printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion]\n'
            printf '"CurrentVersion"="%s"\n"CSDVersion"="%s"\n"CurrentBuildNumber"="1381"\n\n' \
                "$version" "$servicepack"
        fi
        printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\n'
        if [[ $accessories == - ]]; then
            printf '"PF_AccessoriesName"=-\n\n'
        else
            printf '"PF_AccessoriesName"="%s"\n\n' "$accessories"
        fi
        printf '[-HKEY_CURRENT_USER\\Software\\Coursebook]\n\n'
        printf '[-HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\AdminsTest]\n'
    } | reg_import

    (cd "$dir" && LANG=$locale LC_ALL=$locale WINEDEBUG=-all,+relay wine setup.exe) \
        >"$work/out" 2>"$work/trace"
    status=$?
    # The shell's installation runs on after setup ends; wait for it and for
    # the registry to be saved.
    wineserver -w

    expect=()
    if [[ $expected != "message 1" && $expected != "message 2" ]]; then
        expect+=('RegSetValueA("AdminsTest",00000001,"1",00000001)')
        expect+=('RegDeleteKeyA(80000002,"System\CurrentControlSet\Control\AdminsTest")')
    fi
    want_installed=""
    case $expected in
    message*)
        n=${expected#message }
        expect+=("MessageBoxA(00000000,\"${text[$n]}\",\"${caption[$n]}\",00000000)")
        ;;
    install*)
        want_installed=${expected#install }
        expect+=("ShellExecuteA(00000000,\"install\",\"$want_installed.inf\",00000000,00000000,00000001)")
        ;;
    esac

    problems=()
    got=$(traced_calls "$work/trace")
    want=$(printf '%s\n' "${expect[@]}")
    [[ $got == "$want" ]] || problems+=("calls were:"$'\n'"$got"$'\n'"expected:"$'\n'"$want")
    ((status == 0)) || problems+=("exit code $status")
    installed=$(installed_value)
    [[ $installed == "$want_installed" ]] ||
        problems+=("installed INF value '$installed', expected '$want_installed'")
    admins_test_left && problems+=("AdminsTest left in the registry")

    if ((${#problems[@]} == 0)); then
        passed=$((passed + 1))
        echo "PASS $name: $expected"
    else
        failed=$((failed + 1))
        echo "FAIL $name: $expected"
        printf '    %s\n' "${problems[@]}"
    fi
done

echo "setup.exe under Wine: $passed passed, $failed failed"
((failed == 0))
