@ECHO OFF
IF "%1"=="/NEXT" GOTO SUCC
REM GRADE 1 2 3 grades SOLUTION.EXE on the tests named: TESTS\1.IN is
REM the input of test 1, TESTS\1.OK its expected answer. Run it in a
REM directory of one contestant's own that holds SOLUTION.EXE and
REM DAKRO.EXE: a DAKRO that cannot be found would leave the solution's
REM ERRORLEVEL. Each test gets a line in GRADE.LOG, shown at the end,
REM and a record in PUNCTAJ.TXT. The solution runs in the scratch
REM directory RUN and can write what this loop can: the records wait in
REM GRADE.SCR while it runs, and the loop stops at a PUNCTAJ.TXT that is
REM not dakro's one record of the test.
IF EXIST GRADE.LOG DEL GRADE.LOG
IF NOT EXIST SOLUTION.EXE GOTO NOSOL
IF NOT EXIST DAKRO.EXE GOTO NODAKRO
IF NOT EXIST RUN\NUL MD RUN
IF EXIST PUNCTAJ.TXT DEL PUNCTAJ.TXT
IF EXIST GRADE.SCR DEL GRADE.SCR
REM The tests of 10 points are counted in TENS and UNITS: the score is
REM that count and a 0. DOS's command line names at most about 60 tests.
REM SHIFT takes the loop's own name, %0, away: SELF keeps it.
SET SELF=%0
SET TENS=
SET UNITS=0
SET MISSED=
:NEXT
IF "%1"=="" GOTO END
REM With its input missing, the solution would read the keyboard.
IF NOT EXIST TESTS\%1.IN GOTO NOTEST
IF EXIST RUN\ANSWER.OUT DEL RUN\ANSWER.OUT
CD RUN
..\SOLUTION.EXE < ..\TESTS\%1.IN > ANSWER.OUT
CD ..
SET SAID=
IF NOT EXIST RUN\ANSWER.OUT SET SAID=no output
IF ERRORLEVEL 1 SET SAID=crashed
IF EXIST PUNCTAJ.TXT GOTO TAMPERED
REM A run that gave no answer is checked without one: dakro records 0.
IF NOT "%SAID%"=="" IF EXIST RUN\ANSWER.OUT DEL RUN\ANSWER.OUT
DAKRO TESTS\%1.OK RUN\ANSWER.OUT < NUL > NUL
REM 0 and 255 are scored runs of one record each; 251, 252 and 253
REM record nothing and leave the test unchecked.
SET STATUS=0
IF ERRORLEVEL 251 SET STATUS=251
IF ERRORLEVEL 252 SET STATUS=252
IF ERRORLEVEL 253 SET STATUS=253
IF ERRORLEVEL 255 SET STATUS=255
IF %STATUS%==0 GOTO SCORED
IF %STATUS%==255 GOTO SCORED
REM The solution has ended: a PUNCTAJ.TXT now is one that dakro made
REM and could not write its record to.
IF %STATUS%==253 IF EXIST PUNCTAJ.TXT DEL PUNCTAJ.TXT
IF EXIST PUNCTAJ.TXT GOTO TAMPERED
ECHO test %1: could not check (status %STATUS%)>> GRADE.LOG
SET MISSED=yes
GOTO DONE
:SCORED
IF NOT EXIST PUNCTAJ.TXT GOTO TAMPERED
CHOICE /C:01 /N < PUNCTAJ.TXT > NUL
IF ERRORLEVEL 2 GOTO TEN
IF "%SAID%"=="" SET SAID=0 points
GOTO RECORD
:TEN
IF NOT "%SAID%"=="" GOTO TAMPERED
SET SAID=10 points
CALL %SELF% /NEXT %UNITS% 0 1 2 3 4 5 6 7 8 9 0
SET UNITS=%NEXT%
IF NOT %UNITS%==0 GOTO RECORD
IF "%TENS%"=="" SET TENS=0
CALL %SELF% /NEXT %TENS% 0 1 2 3 4 5 6 7 8 9 0
SET TENS=%NEXT%
:RECORD
IF NOT EXIST GRADE.SCR REN PUNCTAJ.TXT GRADE.SCR
IF NOT EXIST PUNCTAJ.TXT GOTO SAY
COPY /B GRADE.SCR+PUNCTAJ.TXT GRADE.NEW > NUL
DEL GRADE.SCR
DEL PUNCTAJ.TXT
REN GRADE.NEW GRADE.SCR
:SAY
ECHO test %1: %SAID%>> GRADE.LOG
:DONE
SHIFT
GOTO NEXT
:NOTEST
ECHO test %1: could not check (no TESTS\%1.IN)>> GRADE.LOG
SET MISSED=yes
GOTO DONE
:TAMPERED
ECHO test %1: tampered with the score file; grading stopped>> GRADE.LOG
GOTO SHOW
:NOSOL
ECHO no SOLUTION.EXE here: nothing was graded>> GRADE.LOG
GOTO SHOW
:NODAKRO
ECHO no DAKRO.EXE here: nothing was graded>> GRADE.LOG
GOTO SHOW
:END
IF EXIST GRADE.SCR REN GRADE.SCR PUNCTAJ.TXT
IF "%TENS%%UNITS%"=="0" SET UNITS=
ECHO score: %TENS%%UNITS%0>> GRADE.LOG
IF NOT "%MISSED%"=="" ECHO tests not checked: each is named above>> GRADE.LOG
:SHOW
TYPE GRADE.LOG
GOTO QUIT
:SUCC
REM GRADE /NEXT D 0 1 2 3 4 5 6 7 8 9 0 sets NEXT to the digit after D.
SET D=%2
SHIFT
:SEEK
SHIFT
IF NOT "%1"=="%D%" GOTO SEEK
SET NEXT=%2
:QUIT
