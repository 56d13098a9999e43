@echo off
rem Grades the solution.exe of this folder on every test in tests\: N.in
rem is the input of test N, N.ok its expected answer. Run it in a folder
rem of one contestant's own, with dakro.exe here or on PATH; punctaj.txt
rem is made here. The solution runs in the scratch folder run, as the
rem grader's user, so it can write what this loop can: the loop stops at
rem a score file that grew by more than dakro's record.
setlocal
set solution=%cd%\solution.exe
if not exist "%solution%" (
    echo no solution at %solution%: nothing was graded
    exit /b 2
)
if not exist run mkdir run
type NUL > punctaj.txt
set size=0
set score=0
set unchecked=0
set tampered=
for %%i in (tests\*.in) do if not defined tampered call :grade %%~ni
if defined tampered exit /b 3
echo score: %score%
if not %unchecked%==0 (
    echo tests not checked: %unchecked%
    exit /b 1
)
exit /b 0

:grade
if exist run\answer.out del run\answer.out
pushd run
"%solution%" < ..\tests\%1.in > answer.out
set run=%errorlevel%
popd
set said=
if not exist run\answer.out set said=no output
for %%f in (run\answer.out) do if "%%~zf"=="0" set said=no output
if not %run%==0 set said=crashed (status %run%)
rem A run that gave no answer is checked without one: dakro records 0.
if defined said del run\answer.out 2> NUL
dakro.exe tests\%1.ok run\answer.out < NUL > run\verdict.txt
set status=%errorlevel%
rem 0 and 255 are scored runs of one record each; any other status
rem records nothing and leaves the test unchecked.
set points=
if %status%==0 for /f %%v in (run\verdict.txt) do set points=%%v
if %status%==255 set points=0
if not defined points (
    set said=could not check ^(status %status%^)
    set /a unchecked+=1
)
if defined points if %points%==10 set /a score+=10, size+=4
if defined points if %points%==0 set /a size+=3
for %%f in (punctaj.txt) do set grown=%%~zf
if not %grown%==%size% (
    echo test %1: tampered with the score file; grading stopped
    set tampered=%1
    exit /b
)
if not defined said set said=%points% points
echo test %1: %said%
exit /b
