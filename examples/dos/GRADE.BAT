@ECHO OFF
REM GRADE 1 2 3 grades SOLUTION.EXE on the tests named: TESTS\1.IN is
REM the input of test 1, TESTS\1.OK its expected answer. Run it in a
REM directory of one contestant's own that holds SOLUTION.EXE and
REM DAKRO.EXE: a DAKRO that cannot be found would leave the solution's
REM ERRORLEVEL. PUNCTAJ.TXT gets one record per test, GRADE.LOG what
REM went wrong. The solution runs in the scratch directory RUN: beside
REM PUNCTAJ.TXT it could append a record of 10 itself.
IF EXIST PUNCTAJ.TXT DEL PUNCTAJ.TXT
IF EXIST GRADE.LOG DEL GRADE.LOG
IF NOT EXIST SOLUTION.EXE GOTO NOSOL
IF NOT EXIST DAKRO.EXE GOTO NODAKRO
IF NOT EXIST RUN\NUL MD RUN
:NEXT
IF "%1"=="" GOTO END
REM With its input missing, the solution would read the keyboard.
IF NOT EXIST TESTS\%1.IN GOTO NOTEST
IF EXIST RUN\ANSWER.OUT DEL RUN\ANSWER.OUT
CD RUN
..\SOLUTION.EXE < ..\TESTS\%1.IN > ANSWER.OUT
CD ..
REM A missing output is the contestant's: DAKRO scores it 0 (255).
IF NOT EXIST RUN\ANSWER.OUT ECHO test %1: no output>> GRADE.LOG
DAKRO TESTS\%1.OK RUN\ANSWER.OUT < NUL > NUL
REM 0 and 255 are scored runs; any other level: a test not checked.
IF ERRORLEVEL 255 GOTO SCORED
IF ERRORLEVEL 1 ECHO test %1: cannot check>> GRADE.LOG
GOTO SCORED
:NOTEST
ECHO test %1: no TESTS\%1.IN>> GRADE.LOG
:SCORED
SHIFT
GOTO NEXT
:NOSOL
ECHO no SOLUTION.EXE here: nothing was graded> GRADE.LOG
GOTO END
:NODAKRO
ECHO no DAKRO.EXE here: nothing was graded> GRADE.LOG
:END
IF EXIST GRADE.LOG TYPE GRADE.LOG
