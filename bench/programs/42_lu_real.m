A = rand(400, 400);
tic;
for k=1:3 [L, U, P] = lu(A); end
printf("%g\n", toc * 1000);
